// The search dialogue: the program's main loop after the title screen.
#include "dialogue/dialogue.hpp"

#include "console/messages.hpp"
#include "index/index_watch.hpp"
#include "index/keyword_filters.hpp"
#include "index/scan.hpp"
#include "present/browse.hpp"
#include "present/screen_layout.hpp"

namespace mokuji {

namespace {

// The mode of the keyword; false when the input ended first.
bool askMode(Console& console, MatchMode& mode) {
  for (;;) {
    console.printMessage(msg::kModeQuestion);
    const LineInput* answer = console.readAnswer();
    if (answer == nullptr) return false;
    const std::uint8_t first = answer->text[0] & 0xDF;
    if (answer->count == 0 || first == 'Y') {
      mode = MatchMode::Folded;
      return true;
    }
    if (first == 'N') {
      mode = MatchMode::Exact;
      return true;
    }
  }
}

// On a terminal the add question also offers the hit list.
void offerList(Console& console) {
  if (console.screenTraits().terminal) console.printMessage(msg::kAddListAnswer);
}

void showCount(Console& console, const HitTable& hits) {
  console.printMessage(msg::kResultHead);
  console.printCountFullWidth(hits.hitCount());
  console.printMessage(msg::kResultTail);
  offerList(console);
}

// A scan that ended early says why, and waits for a key before the count; false when the input
// ended instead.
bool showScanNotice(Console& console, ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::Finished:
      return true;
    case ScanOutcome::TableFull:
      console.printMessage(msg::kTableFull);
      break;
    case ScanOutcome::ReadFailed:
      console.printMessage(msg::kReadFailed);
      break;
  }
  return console.waitKey();
}

enum class Answer : std::uint8_t { Yes, No, List, Ended };

// Enter and n show the hits on the record screen; on a terminal l shows them as a list.
Answer askAdd(Console& console) {
  for (;;) {
    console.printMessage(msg::kAddQuestion);
    offerList(console);
    const KeyEvent key = console.getKey();
    if (key.ends()) return Answer::Ended;
    if (key.isEnter() || key.is('N')) return Answer::No;
    if (key.is('Y')) return Answer::Yes;
    if (key.is('L') && console.screenTraits().terminal) return Answer::List;
  }
}

// The question stands where the menu line of the record screen stands.
Answer askAgain(Console& console) {
  for (;;) {
    printPlaced(console, layoutFor(console.screenTraits()), msg::kAgainQuestionPieces);
    const KeyEvent key = console.getKey();
    if (key.ends()) return Answer::Ended;
    if (key.isEnter() || key.is('Y')) return Answer::Yes;
    if (key.is('N')) return Answer::No;
  }
}

}  // namespace

bool enterKeyword(Console& console, DialogueState& state, SwitchLetter switchLetter) {
  LineInput& line = state.keywordLine;
  const IndexFormat& format = state.format;
  Utf8Line* utf8 = format.takesAnyCharacter() ? &state.utf8Line : nullptr;
  for (;;) {
    console.printMessage(msg::kKeywordPrompt);
    if (!console.readLine(line, &msg::kKeywordPromptCursor, nullptr, CtrlD::Refused, utf8)) {
      return false;
    }
    if (line.count == 0) continue;

    MatchMode mode = MatchMode::Folded;
    if (switchLetter == SwitchLetter::Exact) {
      mode = MatchMode::Exact;
    } else if (switchLetter == SwitchLetter::None && !askMode(console, mode)) {
      return false;
    }
    // The list keeps the keyword as typed; preparation then rewrites the line in place.
    const bool inShiftJis = utf8 == nullptr || !utf8->beyondShiftJis;
    state.keywords.add(line, mode, utf8 != nullptr ? utf8->bytes : nullptr,
                       utf8 != nullptr ? utf8->used : 0, inShiftJis);
    TwinKeyword& keyword = state.keyword;
    keyword.inUtf8 = utf8 != nullptr && keyword.utf8.prepare(utf8->bytes, utf8->used, mode);
    keyword.inShiftJis = inShiftJis && keyword.shiftJis.prepareKeyword(line, mode);
    // Nothing to match in the encoding the file is read in: as if the line had been empty.
    if (utf8 != nullptr ? keyword.inUtf8 : keyword.inShiftJis) return true;
    state.keywords.dropLast();
  }
}

Outcome runDialogue(Console& console, DialogueState& state, const SearchSetup& setup) {
  Platform& files = console.platform();
  // The first window settles the line end, and most often the encoding, before any keyword.
  state.format.reset(setup.indexEncoding);
  const long first = readIntoWindow(files, setup.dataFile, 0, state.window, kWindowReadBytes);
  if (first >= 0) {
    const auto read = static_cast<std::size_t>(first);
    state.format.observe(state.window.bytes, read, 0, read < kWindowReadBytes);
  }

  for (;;) {
    state.keywords.clear();
    if (!enterKeyword(console, state, setup.switchLetter)) return console.endOutcome();
    console.printMessage(msg::kSearching);
    watchFile(files, setup.dataFile, state.watch);
    KeywordFilters filters;
    filters.add(state.keyword);
    const ScanOutcome scanned =
        scanFile(files, setup.dataFile, state.window, state.hits, filters, state.format);
    // Every record read back ends in the line end the scan settled.
    state.watch.lineEnd = state.format.lineEnd();
    // A file written while it was scanned has hits that are neither the old file's nor the new
    // one's: no count of them is shown.
    bool changed = !stillAsScanned(files, setup.dataFile, state.watch);
    if (!changed && !showScanNotice(console, scanned)) return console.endOutcome();

    while (!changed) {
      if (state.hits.hitCount() == 0) {
        console.printMessage(msg::kNoHits);
        break;
      }
      showCount(console, state.hits);
      BrowseStart start = BrowseStart::Record;
      if (!state.keywords.full()) {
        const Answer add = askAdd(console);
        if (add == Answer::List) start = BrowseStart::List;
        if (add == Answer::Ended) return console.endOutcome();
        if (add == Answer::Yes) {
          if (!enterKeyword(console, state, setup.switchLetter)) return console.endOutcome();
          console.printMessage(msg::kSearching);
          changed = narrowHits(files, setup.dataFile, state.hits, state.window,
                               state.keyword.forEncoding(state.format.encoding()),
                               state.watch) == NarrowOutcome::Changed;
          continue;
        }
      }
      const BrowseEnd browsed =
          browseHits(BrowseContext{console, state.format.text(), setup.dataFile, state.hits,
                                   state.watch, state.window, state.keywords,
                                   setup.periodical->showsSummary, &state.highlight},
                     start);
      if (browsed == BrowseEnd::InputEnded) return console.endOutcome();
      changed = browsed == BrowseEnd::FileChanged;
      break;
    }
    if (changed) console.printMessage(msg::kIndexChanged);

    const Answer again = askAgain(console);
    if (again == Answer::Ended) return console.endOutcome();
    if (again == Answer::No) return Outcome::declined();
    // Every read positions the file itself; the rewind only keeps the file where a new search
    // begins, and a failure of it changes nothing the next scan does.
    (void)console.seekFile(setup.dataFile, 0);
  }
}

}  // namespace mokuji
