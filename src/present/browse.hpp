// Browsing the hits one record per screen, and printing the record on the screen.
#pragma once

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/read_window.hpp"
#include "present/record_screen.hpp"
#include "search/keyword_list.hpp"

namespace mokuji {

struct BrowseContext {
  Console& console;
  int dataFile;
  const HitTable& hits;
  ReadWindow& window;
  const KeywordList& keywords;
  bool showSummary;
};

// Runs until the key e. The table holds at least one hit.
void browseHits(const BrowseContext& context);

// Prints the record shown (the window's first `record.length` bytes), then redraws the screen and
// the menu line. Says on line 22 when the print failed and on line 24 why; after the first print
// through a print system that cannot lay out Japanese text, says so on line 24.
void printRecord(const BrowseContext& context, RecordView record);

// The widest reason line: it starts in column 1 and must not reach the last column.
inline constexpr std::size_t kReasonColumns = 78;

// Writes line 24 for a failed print: the printer's own words when it gave some (at most
// kReasonColumns columns of them), else the failure's fixed text.
void showPrintFailure(Console& console, const PrintResult& job);
}  // namespace mokuji
