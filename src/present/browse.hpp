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
// the menu line. Says on line 22 when the print failed.
void printRecord(const BrowseContext& context, RecordView record);

}  // namespace mokuji
