// The hit list: on a terminal, the hits of the search one a row, in hit order, over the whole
// terminal: a header with the keywords and the place, the rows, and a footer with the keys.
//
// A row holds the hit's number, year, issue, main title and author, the title taking the room the
// others leave; columns are counted as the record screen counts them (a two-byte character two,
// a one-byte one one), so a row ends by the terminal's last column but one whatever width the
// terminal gives a character. The current row is in reverse video, or marked by ">" in its first
// column when the screen has no colour. Only the rows on the screen are read, each only as far
// as the fields it shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "present/browse.hpp"

namespace mokuji {

// The digits of a hit's number: enough for the fullest table.
inline constexpr std::size_t kHitNumberDigits = 5;
static_assert(kHitTableCapacity < 100000, "a hit's number has more digits");

struct ListState {
  HitTable::Position current = 0;  // the hit of the marked row
  HitTable::Position top = 0;      // the hit on the first row
  char digits[kHitNumberDigits] = {};
  std::size_t digitCount = 0;  // of a hit's number being typed
};

// Where the list stands on a terminal of the given size. On a terminal too small for the other
// screens line 1 holds the small-screen note, and the header goes under it.
struct ListGeometry {
  unsigned columns = kScreenColumns;
  unsigned headerRow = 1;
  unsigned firstRow = 2;
  unsigned footerRow = kScreenRows;
  std::size_t rows = kScreenRows - 2;  // the rows of hits, at least one
};
ListGeometry listGeometry(const ScreenTraits& traits);

// What a row shows: the columns of each of its cells.
struct ListColumns {
  std::size_t number = 0;
  std::size_t year = 0;
  std::size_t issue = 0;
  std::size_t title = 0;
  std::size_t author = 0;
};
ListColumns listColumns(unsigned terminalColumns, std::size_t hitCount);

enum class ListExit : std::uint8_t {
  Open,         // the hit state.current is to be shown on the record screen
  Leave,        // browsing ends; the screen has been cleared
  Ended,        // the input ended
  FileChanged,  // a record read back showed the data file no longer as its hits were found
};

// Shows the list with state.current marked (the first rows moved only as far as needed to show
// it) and reads its keys.
[[nodiscard]] ListExit runHitList(const BrowseContext& context, ListState& state);

}  // namespace mokuji
