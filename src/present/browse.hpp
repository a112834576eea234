// Browsing the hits one record per screen, and printing the record on the screen.
#pragma once

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/index_watch.hpp"
#include "index/read_window.hpp"
#include "index/record.hpp"
#include "present/record_screen.hpp"
#include "search/keyword_list.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// Fixed storage for marking the keywords in the shown record.
struct RecordHighlight {
  KeywordMarker marker;
  MatchMarks marks;
};

struct BrowseContext {
  Console& console;
  const IndexText& text;
  int dataFile;
  const HitTable& hits;
  // The file as the hits were found in it: every record read back and every print is checked
  // against it.
  const IndexWatch& watch;
  ReadWindow& window;
  const KeywordList& keywords;
  bool showSummary;
  // When the screen has colour, the keywords are marked with this storage; none: never marked.
  RecordHighlight* highlight = nullptr;
};

enum class BrowseEnd : std::uint8_t {
  Done,         // the key e (or q)
  InputEnded,   // the input ended (or a signal is ending the program)
  FileChanged,  // the data file is no longer as the hits were found in it
};

// Runs until the key e (or q), the end of the input, or a record read back or a print that finds
// the file changed (nothing of it is shown or printed). The table holds at least one hit.
[[nodiscard]] BrowseEnd browseHits(const BrowseContext& context);

// Prints the record shown, then redraws the screen, the menu line and the place of the hit `shown`
// among the hits. Says on line 22 when the print failed and on line 24 why; after the first print
// through a print system that cannot lay out Japanese text, says so on line 24. Returns false,
// with nothing printed or drawn, when the data file has changed since its scan.
[[nodiscard]] bool printRecord(const BrowseContext& context, const RecordFields& record,
                               HitTable::Position shown);

// Writes line 24 for a failed print: the printer's own words when it gave some (cut after a word
// and ended by an ellipsis when they are longer than the line), else the failure's fixed text.
void showPrintFailure(Console& console, const PrintResult& job);
}  // namespace mokuji
