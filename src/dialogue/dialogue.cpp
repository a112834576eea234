// The search dialogue: the program's main loop after the title screen.
#include "dialogue/dialogue.hpp"

#include "console/messages.hpp"
#include "index/scan.hpp"
#include "present/browse.hpp"

namespace mokuji {

namespace {

MatchMode askMode(Console& console) {
  for (;;) {
    console.printMessage(msg::kModeQuestion);
    const LineInput& answer = console.readAnswer();
    if (answer.count == 0) return MatchMode::Folded;
    const std::uint8_t first = answer.text[0] & 0xDF;
    if (first == 'Y') return MatchMode::Folded;
    if (first == 'N') return MatchMode::Exact;
  }
}

void showCount(Console& console, const HitTable& hits) {
  console.printMessage(msg::kResultHead);
  console.printCountFullWidth(hits.hitCount());
  console.printMessage(msg::kResultTail);
}

// A scan that ended early says why, and waits for a key before the count.
void showScanNotice(Console& console, ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::Finished:
      return;
    case ScanOutcome::TableFull:
      console.printMessage(msg::kTableFull);
      break;
    case ScanOutcome::ReadFailed:
      console.printMessage(msg::kReadFailed);
      break;
  }
  console.waitKey();
}

enum class AddAnswer : std::uint8_t { Add, Browse };

AddAnswer askAdd(Console& console) {
  for (;;) {
    console.printMessage(msg::kAddQuestion);
    const Key key = console.getKey();
    if (key.isEnter() || key.is('N')) return AddAnswer::Browse;
    if (key.is('Y')) return AddAnswer::Add;
  }
}

bool askAgain(Console& console) {
  for (;;) {
    console.printMessage(msg::kAgainQuestion);
    const Key key = console.getKey();
    if (key.isEnter() || key.is('Y')) return true;
    if (key.is('N')) return false;
  }
}

}  // namespace

void enterKeyword(Console& console, DialogueState& state, SwitchLetter switchLetter) {
  LineInput& line = state.keywordLine;
  static constexpr ScreenCell kTypingStart = cursorAfter(msg::kKeywordPrompt);
  for (;;) {
    console.printMessage(msg::kKeywordPrompt);
    console.readLine(line, &kTypingStart);
    if (line.count == 0) continue;

    MatchMode mode = MatchMode::Folded;
    if (switchLetter == SwitchLetter::Exact) {
      mode = MatchMode::Exact;
    } else if (switchLetter == SwitchLetter::None) {
      mode = askMode(console);
    }
    // The list keeps the keyword as typed; preparation then rewrites the line in place.
    state.keywords.add(line, mode);
    if (state.matcher.prepareKeyword(line, mode)) return;
    state.keywords.dropLast();  // nothing to match: as if the line had been empty
  }
}

void runDialogue(Console& console, DialogueState& state, const SearchSetup& setup) {
  for (;;) {
    state.keywords.clear();
    enterKeyword(console, state, setup.switchLetter);
    console.printMessage(msg::kSearching);
    showScanNotice(console, scanFile(console.platform(), setup.dataFile, state.window, state.hits,
                                     state.matcher));

    for (;;) {
      if (state.hits.hitCount() == 0) {
        console.printMessage(msg::kNoHits);
        break;
      }
      showCount(console, state.hits);
      if (!state.keywords.full() && askAdd(console) == AddAnswer::Add) {
        enterKeyword(console, state, setup.switchLetter);
        console.printMessage(msg::kSearching);
        narrowHits(console.platform(), setup.dataFile, state.hits, state.window, state.matcher);
        continue;
      }
      browseHits(BrowseContext{console, shiftJisText(), setup.dataFile, state.hits, state.window,
                               state.keywords, setup.periodical->showsSummary, &state.highlight});
      break;
    }

    if (!askAgain(console)) console.terminate(kExitDeclined);
    // Every read positions the file itself; the rewind only keeps the file where a new search
    // begins, and a failure of it changes nothing the next scan does.
    (void)console.seekFile(setup.dataFile, 0);
  }
}

}  // namespace mokuji
