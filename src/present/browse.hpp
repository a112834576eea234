// Browsing the hits one record per screen, and printing the record on the screen.
#pragma once

#include "console/console.hpp"
#include "index/hit_table.hpp"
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
  ReadWindow& window;
  const KeywordList& keywords;
  bool showSummary;
  // When the screen has colour, the keywords are marked with this storage; none: never marked.
  RecordHighlight* highlight = nullptr;
  std::uint8_t lineEnd = kCR;  // the byte that ends the file's records
};

// Runs until the key e (or q); false when the input ended first. The table holds at least one
// hit.
[[nodiscard]] bool browseHits(const BrowseContext& context);

// Prints the record shown, then redraws the screen, the menu line and the place of the hit `shown`
// among the hits. Says on line 22 when the print failed and on line 24 why; after the first print
// through a print system that cannot lay out Japanese text, says so on line 24.
void printRecord(const BrowseContext& context, const RecordFields& record,
                 HitTable::Position shown);

// The widest reason line: it starts in column 1 and must not reach the last column.
inline constexpr std::size_t kReasonColumns = 78;

// Writes line 24 for a failed print: the printer's own words when it gave some (at most
// kReasonColumns columns of them), else the failure's fixed text.
void showPrintFailure(Console& console, const PrintResult& job);
}  // namespace mokuji
