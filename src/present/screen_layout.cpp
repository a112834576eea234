// The screens' layout for the terminal's size.
#include "present/screen_layout.hpp"

namespace mokuji {

ScreenLayout layoutFor(const ScreenTraits& traits) {
  ScreenLayout layout;
  // A pipe or a terminal too small keeps the default 80 x 24 size, and with `whole` false
  // fieldRows() gives 0, so records are not cut into parts.
  layout.whole = traits.terminal && traits.fits;
  if (layout.whole) {
    layout.columns = traits.columns < kLargestSize ? traits.columns : kLargestSize;
    layout.rows = traits.rows < kLargestSize ? traits.rows : kLargestSize;
  }
  return layout;
}

void printPlaced(Console& console, const ScreenLayout& layout,
                 std::span<const msg::Placed> pieces) {
  for (const msg::Placed& piece : pieces) {
    // Only cells in the bottom three rows shift: with 30 rows, row 23 becomes 29.
    console.moveCursor(layout.at(piece.cell));
    console.printMessage(piece.text);
  }
}

std::size_t printWithin(Console& console, std::string_view message, std::size_t columns) {
  // A program text takes one column for each Shift-JIS byte.
  std::size_t length = 0;
  while (length < message.size()) {
    const std::size_t next =
        length + (isLeadByte(static_cast<std::uint8_t>(message[length])) ? 2 : 1);
    // With 5 columns, a two-byte character after 4 bytes would reach 6, so 4 is returned. A lead
    // byte ending the message is left out too.
    if (next > columns || next > message.size()) break;
    length = next;
  }
  if (length > 0) console.printMessage(message.substr(0, length));
  return length;
}

}  // namespace mokuji
