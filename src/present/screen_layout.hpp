// Where the screens stand on a terminal of any size.
//
// The screens are laid out for 80 x 24. A terminal at least that large is used whole: the record
// screen's field lines take its width, its bottom three lines (the warnings, the menu and the
// print notes) move to the terminal's last three, and a record taller than the rows between the
// keyword line and the warning line is shown a part at a time. Through a pipe, on a terminal whose
// size nobody knows and on one too small for the screens, every screen keeps the 80 x 24 layout.
#pragma once

#include <cstddef>
#include <span>

#include "console/console.hpp"
#include "console/messages.hpp"
#include "platform/platform.hpp"

namespace mokuji {

// The row the record screen's fields start on, and the first of the bottom three lines.
inline constexpr unsigned kFirstFieldRow = 6;
inline constexpr unsigned kFirstBottomRow = kScreenRows - 2;
// The columns a field line leaves beside its text: the label (or the indent) in front, and the
// last column, which nothing writes into so that no line wraps.
inline constexpr unsigned kFieldLineMargin = 22;
// The largest size laid out: a cursor position has at most three digits.
inline constexpr unsigned kLargestSize = 999;

struct ScreenLayout {
  unsigned columns = kScreenColumns;  // the size the screens use
  unsigned rows = kScreenRows;
  bool whole = false;  // a terminal of 80 x 24 or more: the screens use all of it

  // The cell of a piece laid out for 80 x 24: the bottom three lines move to the terminal's last
  // three.
  msg::Cell at(msg::Cell cell) const {
    if (cell.row >= kFirstBottomRow) cell.row += rows - kScreenRows;
    return cell;
  }
  // The bytes of a field line on the record screen (one more when a two-byte character crosses).
  std::size_t fieldLineBytes() const { return columns - kFieldLineMargin; }
  // The lines of fields a screen holds, from row 6 to the row above the warning line; 0: no
  // limit (the record is written whole, and the screen may scroll).
  std::size_t fieldRows() const { return whole ? rows - kFirstFieldRow - 2 : 0; }
  // The column the place on line 1 ends in.
  unsigned lastColumn() const { return columns - 1; }
};

ScreenLayout layoutFor(const ScreenTraits& traits);

// Writes each piece at its cell as the layout places it. At 80 x 24 the bytes are the message's.
void printPlaced(Console& console, const ScreenLayout& layout, std::span<const msg::Placed> pieces);

// Writes as much of the message (Shift-JIS text without escape sequences) as `columns` columns
// hold, cut before a character that would cross; returns the columns written.
std::size_t printWithin(Console& console, std::string_view message, std::size_t columns);

}  // namespace mokuji
