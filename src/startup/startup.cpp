// Start-up: from the command tail to an open data file and the acknowledged title screen.
#include "startup/startup.hpp"

#include <algorithm>
#include <cstring>

#include "console/messages.hpp"

namespace mokuji {

Startup::Startup(Console& console, const std::uint8_t* commandTail, std::size_t tailLength)
    : console_(console),
      tail_(new std::uint8_t[tailLength + 1]),
      tailLength_(tailLength),
      // The first word is at most as long as the longer of the tail and the typed line.
      name_(new std::uint8_t[std::max<std::size_t>(tailLength, kLineTextRoom) + 1]) {
  if (tailLength > 0) std::memcpy(tail_.get(), commandTail, tailLength);
  name_[0] = 0;
}

void Startup::takeParameterText() {
  origin_ = NameOrigin::CommandLine;
  if (tailLength_ == 0) {
    text_ = reinterpret_cast<const std::uint8_t*>(kDefaultParameterText);
    count_ = sizeof(kDefaultParameterText) - 1;
  } else {
    text_ = tail_.get();
    count_ = tailLength_;
  }
}

bool Startup::parseParameters() {
  switchLetter_ = SwitchLetter::None;
  wordCount_ = 0;
  std::size_t i = 0;
  while (i < count_ && wordCount_ < kMaxWords) {
    if (text_[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < count_ && text_[i] != ' ') ++i;
    words_[wordCount_++] = Word{start, i - start};
  }
  if (wordCount_ == 0) return false;

  nameLength_ = words_[0].length;
  std::memcpy(name_.get(), text_ + words_[0].start, nameLength_);
  name_[nameLength_] = 0;
  if (wordCount_ == 1) return true;

  const Word& second = words_[1];
  if (second.length != 2 || text_[second.start] != '/') return false;
  const std::uint8_t letter = text_[second.start + 1] & 0xDF;
  if (letter == 'N') {
    switchLetter_ = SwitchLetter::Folded;
    return true;
  }
  if (letter == 'C') {
    switchLetter_ = SwitchLetter::Exact;
    return true;
  }
  return false;
}

bool Startup::checkFileName() {
  const Periodical* row = periodicalOfFileName(name_.get(), nameLength_);
  if (row == nullptr) return false;
  periodical_ = row;
  return true;
}

bool Startup::openDataFile() {
  // The Shift-JIS name decides the periodical and is what the screen shows; a typed one is opened
  // by the bytes it was typed as.
  if (origin_ == NameOrigin::Typed) {
    const std::uint8_t* typed = nullptr;
    const std::size_t length =
        typedLine_.spanOf(words_[0].start, words_[0].start + words_[0].length, typed);
    dataFile_ = console_.openFile(typed, length, origin_);
  } else {
    dataFile_ = console_.openFile(name_.get(), nameLength_, origin_);
  }
  return dataFile_ >= 0;
}

Startup::Failure Startup::checkParameters() {
  if (!parseParameters()) return Failure::BadParameters;
  if (!checkFileName()) return Failure::BadFileName;
  if (!openDataFile()) return Failure::OpenFailed;
  return Failure::None;
}

void Startup::showFailure(Failure failure) {
  switch (failure) {
    case Failure::None:
    case Failure::BadParameters:
      return;
    case Failure::BadFileName:
      console_.printMessage(msg::kBadFileName);
      break;
    case Failure::OpenFailed:
      console_.printMessage(msg::kOpenFailed);
      break;
  }
  console_.waitKey();
}

void Startup::showTitle() {
  console_.printMessage(msg::kClearScreen);
  console_.printMessage(periodical_->title);
  console_.printMessage(msg::kTitleTail);
  console_.waitKey();
}

void Startup::promptParameters() {
  static constexpr ScreenCell kTypingStart = cursorAfter(msg::kParameterPrompt);
  console_.printMessage(msg::kParameterPrompt);
  console_.readLine(parameterLine_, &kTypingStart, &typedLine_);
  text_ = parameterLine_.text;
  count_ = parameterLine_.count;
  origin_ = NameOrigin::Typed;
}

SearchSetup Startup::run() {
  takeParameterText();
  for (Failure failure = checkParameters(); failure != Failure::None; failure = checkParameters()) {
    showFailure(failure);
    promptParameters();
  }
  showTitle();
  return SearchSetup{dataFile_, switchLetter_, periodical_};
}

void runProgram(Platform& platform, const std::uint8_t* commandTail, std::size_t tailLength) {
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
  Startup startup(state->console, commandTail, tailLength);
  const SearchSetup setup = startup.run();
  runDialogue(state->console, state->dialogue, setup);
}

}  // namespace mokuji
