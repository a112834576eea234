// Start-up: from the command tail to an open data file and the acknowledged title screen.
#include "startup/startup.hpp"

#include <cstring>

#include "console/bottom_line.hpp"
#include "console/messages.hpp"

namespace mokuji {

namespace {

// Line 24 of the open-failure notice on a terminal: the file as it was tried (with the folder a
// relative name was looked for in), the system's reason and how to leave. The reason and the hint
// are always whole; when the line is too short, the folder gives way first, from its left, and
// only then the name, which keeps its end.
void showOpenFailureLine(Console& console, const OpenFailure& failure) {
  const OutsideText folder{failure.folder, failure.folderLength};
  const OutsideText name{failure.name, failure.nameLength};
  const auto* reasonBytes = reinterpret_cast<const std::uint8_t*>(failure.reason);
  const OutsideText reason{reasonBytes, std::strlen(failure.reason)};
  static constexpr std::uint8_t kSlash[] = {'/'};
  const OutsideText slash{kSlash,
                          folder.length > 0 && folder.bytes[folder.length - 1] != '/' ? 1u : 0u};
  // Messages take a column a byte.
  const std::size_t fixed =
      msg::kReasonSeparator.size() + shownColumns(reason) + msg::kLeaveHint.size();
  const std::size_t room = kBottomLineColumns > fixed ? kBottomLineColumns - fixed : 0;
  const std::size_t ellipsis = msg::kEllipsis.size();

  console.printMessage(msg::kOpenFailedReasonLine);
  const std::size_t whole = shownColumns(folder) + shownColumns(slash) + shownColumns(name);
  const std::size_t nameAndSlash = shownColumns(slash) + shownColumns(name);
  if (whole <= room) {
    writeShown(console, folder);
    writeShown(console, slash);
    writeShown(console, name);
  } else if (folder.length > 0 && ellipsis + nameAndSlash <= room) {
    const std::size_t from = tailStart(folder, room - ellipsis - nameAndSlash);
    console.printMessage(msg::kEllipsis);
    writeShown(console, OutsideText{folder.bytes + from, folder.length - from});
    writeShown(console, slash);
    writeShown(console, name);
  } else if (room >= ellipsis) {
    const std::size_t from = tailStart(name, room - ellipsis);
    console.printMessage(msg::kEllipsis);
    writeShown(console, OutsideText{name.bytes + from, name.length - from});
  }
  console.printMessage(msg::kReasonSeparator);
  writeShown(console, reason);
  console.printMessage(msg::kLeaveHint);
  // The cursor goes back to where the notice left it.
  console.moveCursor(msg::kOpenFailedCursor);
}

}  // namespace

Startup::Startup(Console& console, const std::uint8_t* commandTail, std::size_t tailLength,
                 const SearchOptions& options)
    : console_(console),
      options_(options),
      tail_(new std::uint8_t[tailLength + 1]),
      tailLength_(tailLength) {
  if (tailLength > 0) std::memcpy(tail_.get(), commandTail, tailLength);
  if (tailLength_ == 0) {
    text_ = reinterpret_cast<const std::uint8_t*>(kDefaultParameterText);
    count_ = sizeof(kDefaultParameterText) - 1;
  } else {
    text_ = tail_.get();
    count_ = tailLength_;
  }
}

bool Startup::openDataFile() {
  const Parameters::Word& name = parameters_.name();
  // The Shift-JIS name decides the periodical and is what the screen shows; a typed one is opened
  // by the bytes it was typed as.
  if (origin_ == NameOrigin::Typed) {
    const std::uint8_t* typed = nullptr;
    const std::size_t length = typedLine_.spanOf(name.start, name.start + name.length, typed);
    dataFile_ = console_.openFile(typed, length, origin_);
  } else {
    dataFile_ = console_.openFile(text_ + name.start, name.length, origin_);
  }
  return dataFile_ >= 0;
}

Startup::Failure Startup::checkParameters() {
  parameters_ = parseParameters(text_, count_);
  if (!parameters_.ok) return Failure::BadParameters;
  switchLetter_ = parameters_.switchLetter;
  const Parameters::Word& name = parameters_.name();
  periodical_ = options_.periodical != nullptr
                    ? options_.periodical
                    : periodicalOfFileName(text_ + name.start, name.length);
  if (periodical_ == nullptr) return Failure::BadFileName;
  if (!openDataFile()) return Failure::OpenFailed;
  return Failure::None;
}

bool Startup::showFailure(Failure failure) {
  switch (failure) {
    case Failure::None:
    case Failure::BadParameters:
      return true;
    case Failure::BadFileName:
      console_.printMessage(msg::kBadFileName);
      // A terminal also says what an index name is, on the line no other screen uses here; the
      // cursor goes back to where the notice leaves it.
      if (console_.screenTraits().terminal) {
        console_.printMessage(msg::kIndexNameNote);
        console_.moveCursor(msg::kBadFileNameCursor);
      }
      break;
    case Failure::OpenFailed:
      console_.printMessage(msg::kOpenFailed);
      // Through a pipe the notice stays as it always was.
      if (console_.screenTraits().terminal) showOpenFailureLine(console_, console_.openFailure());
      break;
  }
  return console_.waitKey();
}

bool Startup::showTitle() {
  console_.printMessage(msg::kClearScreen);
  console_.printMessage(periodical_->title);
  console_.printMessage(msg::kTitleTail);
  return console_.waitKey();
}

bool Startup::promptParameters() {
  console_.printMessage(msg::kParameterPrompt);
  // Ctrl-D on the empty line leaves, as the end of the input does: at this prompt there is no
  // other way out but Ctrl-C.
  if (!console_.readLine(parameterLine_, &msg::kParameterPromptCursor, &typedLine_,
                         CtrlD::EndsEmptyLine)) {
    return false;
  }
  text_ = parameterLine_.text;
  count_ = parameterLine_.count;
  origin_ = NameOrigin::Typed;
  return true;
}

bool Startup::run(SearchSetup& setup) {
  for (Failure failure = checkParameters(); failure != Failure::None; failure = checkParameters()) {
    if (!showFailure(failure) || !promptParameters()) return false;
  }
  if (!showTitle()) return false;
  setup = SearchSetup{dataFile_, switchLetter_, periodical_, options_.indexEncoding};
  return true;
}

Outcome runProgram(Platform& platform, const std::uint8_t* commandTail, std::size_t tailLength,
                   const SearchOptions& options, KeywordSyntax syntax) {
  struct ProgramState {
    explicit ProgramState(Platform& p) : console(p) {}
    Console console;
    DialogueState dialogue;
  };
  // Made once here, before any search: the console, the hit table, the window and the rest of the
  // dialogue's storage in one block (the parameter text's storage is Startup's).
  const auto state = std::make_unique<ProgramState>(platform);
  platform.setSmallScreenNote(reinterpret_cast<const std::uint8_t*>(msg::kSmallScreenNote.data()),
                              msg::kSmallScreenNote.size());
  Startup startup(state->console, commandTail, tailLength, options);
  SearchSetup setup;
  if (!startup.run(setup)) return state->console.endOutcome();
  setup.syntax = syntax;
  return runDialogue(state->console, state->dialogue, setup);
}

}  // namespace mokuji
