// The search dialogue: the program's main loop after the title screen.
#include "dialogue/dialogue.hpp"

#include "console/messages.hpp"
#include "index/index_watch.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "present/browse.hpp"
#include "present/screen_layout.hpp"
#include "search/query_marks.hpp"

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

// How a pass over the data file ended.
enum class Pass : std::uint8_t { Done, FileChanged, InputEnded };

// The first pass of a search, and the pass for a keyword added after a scan that filled the
// table: every keyword of the query over the whole file, the table-full notice again when it
// fills again. Narrowing a full table could only keep what the first hits hold, and a search whose
// matches all lie behind them would say there are none.
Pass scan(Console& console, DialogueState& state, const SearchSetup& setup) {
  Platform& files = console.platform();
  console.printMessage(msg::kSearching);
  state.filters.set(state.query);
  watchFile(files, setup.dataFile, state.watch);
  const ScanOutcome scanned =
      scanFile(files, setup.dataFile, state.window, state.hits, state.filters, state.format);
  // Every record read back ends in the line end the scan settled.
  state.watch.lineEnd = state.format.lineEnd();
  state.tableFull = scanned == ScanOutcome::TableFull;
  // A file written while it was scanned has hits that are neither the old file's nor the new
  // one's: no count of them is shown.
  if (!stillAsScanned(files, setup.dataFile, state.watch)) return Pass::FileChanged;
  return showScanNotice(console, scanned) ? Pass::Done : Pass::InputEnded;
}

// The pass for a keyword added below the cap: the remembered records, read again, kept when they
// match. Every keyword is tried, which for records that held the others is the new keyword's test.
Pass narrow(Console& console, DialogueState& state, const SearchSetup& setup) {
  console.printMessage(msg::kSearching);
  state.filters.set(state.query);
  return narrowHits(console.platform(), setup.dataFile, state.hits, state.window,
                    state.filters.queryFor(state.format), state.watch) == NarrowOutcome::Changed
             ? Pass::FileChanged
             : Pass::Done;
}

}  // namespace

bool enterKeyword(Console& console, DialogueState& state, const SearchSetup& setup) {
  LineInput& line = state.keywordLine;
  QueryKeyword& keyword = state.typed;
  // A file that may be UTF-8 takes any character: the line then has a UTF-8 form, which a
  // character Shift-JIS cannot hold stands in as the geta mark in the line itself.
  Utf8Line* utf8 = state.format.takesAnyCharacter() ? &state.utf8Line : nullptr;
  for (;;) {
    console.printMessage(msg::kKeywordPrompt);
    if (!console.readLine(line, &msg::kKeywordPromptCursor, nullptr, CtrlD::Refused, utf8)) {
      return false;
    }
    if (line.count == 0) continue;
    // A keyword with an empty part (`題:`, `!`, `a||b`) has nothing to match, like an empty line.
    // The line never ends in half a character, so the mode chosen below prepares it alike.
    if (parseKeyword(line.text, line.count, MatchMode::Folded, setup.syntax, keyword) !=
        KeywordParse::Ok) {
      continue;
    }
    if (utf8 != nullptr) (void)attachUtf8(keyword, utf8->bytes, utf8->used);
    // A NOT takes records away from those found: the first keyword has none to take from.
    if (keyword.negated && state.query.count == 0) {
      console.printMessage(msg::kNotFirst);
      if (!console.waitKey()) return false;
      continue;
    }

    MatchMode mode = MatchMode::Folded;
    if (setup.switchLetter == SwitchLetter::Exact) {
      mode = MatchMode::Exact;
    } else if (setup.switchLetter == SwitchLetter::None && !askMode(console, mode)) {
      return false;
    }
    keyword.mode = mode;
    (void)state.query.add(keyword);  // never full here: the add question is not asked then
    state.keywords.add(keyword);
    return true;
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
    state.query.clear();
    state.keywords.clear();
    if (!enterKeyword(console, state, setup)) return console.endOutcome();
    Pass pass = scan(console, state, setup);
    if (pass == Pass::InputEnded) return console.endOutcome();
    bool changed = pass == Pass::FileChanged;

    while (!changed) {
      if (state.hits.hitCount() == 0) {
        console.printMessage(msg::kNoHits);
        break;
      }
      showCount(console, state.hits);
      BrowseStart start = BrowseStart::Record;
      if (!state.query.full()) {
        const Answer add = askAdd(console);
        if (add == Answer::List) start = BrowseStart::List;
        if (add == Answer::Ended) return console.endOutcome();
        if (add == Answer::Yes) {
          if (!enterKeyword(console, state, setup)) return console.endOutcome();
          pass = state.tableFull ? scan(console, state, setup) : narrow(console, state, setup);
          if (pass == Pass::InputEnded) return console.endOutcome();
          changed = pass == Pass::FileChanged;
          continue;
        }
      }
      // The marks are made by the keywords in the file's encoding.
      state.highlight.marker.setText(state.format.text());
      setMarkerQuery(state.query, state.highlight.marker);
      const BrowseEnd browsed = browseHits(
          BrowseContext{console, state.format.text(), setup.dataFile, state.hits, state.watch,
                        state.window, state.keywords, setup.periodical->showsSummary,
                        &state.highlight, setup.periodical},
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
