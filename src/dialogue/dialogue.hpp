// The search dialogue: keyword entry, the mode question, the scan or narrowing pass, the count,
// browsing and the question to search again, until the user declines a new search or the input
// ends.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/index_format.hpp"
#include "index/index_watch.hpp"
#include "index/read_window.hpp"
#include "present/browse.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "search/query.hpp"
#include "search/query_filters.hpp"
#include "search/search_options.hpp"

namespace mokuji {

// What start-up hands over: the open data file and what the parameter text and the command line
// chose, and how the file's encoding is to be settled.
struct SearchSetup {
  int dataFile = -1;
  SwitchLetter switchLetter = SwitchLetter::None;
  const Periodical* periodical = nullptr;
  IndexEncodingChoice indexEncoding = IndexEncodingChoice::Auto;
  // Literal (--literal-keywords): every keyword is text, as typed.
  KeywordSyntax syntax = KeywordSyntax::Query;
};

// The dialogue's fixed storage, set up once at start.
struct DialogueState {
  LineInput keywordLine{kKeywordLineCapacity, 0, {}};
  Utf8Line utf8Line;   // the keyword line's UTF-8 form, for a file that takes any character
  QueryKeyword typed;  // the keyword being entered, read from the line
  Query query;         // the keywords of the search
  KeywordList keywords;
  QueryFilters filters;  // the query for the encoding the file is read in
  IndexFormat format;    // how the data file is read, settled by its first windows
  HitTable hits;
  // The last scan stopped at the table's capacity: an added keyword scans the file again.
  bool tableFull = false;
  IndexWatch watch;  // the data file as the last scan found it
  ReadWindow window;
  RecordHighlight highlight;
};

// Keyword entry: reads a keyword (asking again for an empty one, or one with an empty part, or
// one with nothing to match in the encoding the file is read in), refuses a NOT as the first
// keyword of a search with a notice, settles its mode and adds it to the query and the
// KeywordList. A file not known to be Shift-JIS takes characters Shift-JIS cannot hold. False
// when the input ended first.
[[nodiscard]] bool enterKeyword(Console& console, DialogueState& state, const SearchSetup& setup);

// Runs searches until the user declines a new one or the input ends, and says which.
[[nodiscard]] Outcome runDialogue(Console& console, DialogueState& state, const SearchSetup& setup);

}  // namespace mokuji
