// The search dialogue: the program's main loop after the title screen.
#include "dialogue/dialogue.hpp"

#include "console/messages.hpp"
#include "index/keyword_filters.hpp"
#include "index/scan.hpp"
#include "present/browse.hpp"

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

void showCount(Console& console, const HitTable& hits) {
  console.printMessage(msg::kResultHead);
  console.printCountFullWidth(hits.hitCount());
  console.printMessage(msg::kResultTail);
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

enum class Answer : std::uint8_t { Yes, No, Ended };

Answer askAdd(Console& console) {
  for (;;) {
    console.printMessage(msg::kAddQuestion);
    const KeyEvent key = console.getKey();
    if (key.ends()) return Answer::Ended;
    if (key.isEnter() || key.is('N')) return Answer::No;
    if (key.is('Y')) return Answer::Yes;
  }
}

Answer askAgain(Console& console) {
  for (;;) {
    console.printMessage(msg::kAgainQuestion);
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
    if (!console.readLine(line, &msg::kKeywordPromptCursor, nullptr, utf8)) return false;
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
  // The first window settles the line end, and most often the encoding, before any keyword.
  state.format.reset(setup.indexEncoding);
  const long first =
      readIntoWindow(console.platform(), setup.dataFile, 0, state.window, kWindowReadBytes);
  if (first >= 0) {
    const auto read = static_cast<std::size_t>(first);
    state.format.observe(state.window.bytes, read, 0, read < kWindowReadBytes);
  }

  for (;;) {
    state.keywords.clear();
    if (!enterKeyword(console, state, setup.switchLetter)) return console.endOutcome();
    console.printMessage(msg::kSearching);
    KeywordFilters filters;
    filters.add(state.keyword);
    if (!showScanNotice(console, scanFile(console.platform(), setup.dataFile, state.window,
                                          state.hits, filters, state.format))) {
      return console.endOutcome();
    }

    for (;;) {
      if (state.hits.hitCount() == 0) {
        console.printMessage(msg::kNoHits);
        break;
      }
      showCount(console, state.hits);
      if (!state.keywords.full()) {
        const Answer add = askAdd(console);
        if (add == Answer::Ended) return console.endOutcome();
        if (add == Answer::Yes) {
          if (!enterKeyword(console, state, setup.switchLetter)) return console.endOutcome();
          console.printMessage(msg::kSearching);
          narrowHits(console.platform(), setup.dataFile, state.hits, state.window,
                     state.keyword.forEncoding(state.format.encoding()), state.format.lineEnd());
          continue;
        }
      }
      if (!browseHits(BrowseContext{console, state.format.text(), setup.dataFile, state.hits,
                                    state.window, state.keywords, setup.periodical->showsSummary,
                                    &state.highlight, state.format.lineEnd()})) {
        return console.endOutcome();
      }
      break;
    }

    const Answer again = askAgain(console);
    if (again == Answer::Ended) return console.endOutcome();
    if (again == Answer::No) return Outcome::declined();
    // Every read positions the file itself; the rewind only keeps the file where a new search
    // begins, and a failure of it changes nothing the next scan does.
    (void)console.seekFile(setup.dataFile, 0);
  }
}

}  // namespace mokuji
