// Line 24, where the program says what went wrong and why, with texts from outside the program
// in it: a file's name and folder, the system's reason, a print command's own words.
//
// Such a text is shown in whole Shift-JIS characters: every control byte, and a lead byte without
// its trail, is written as the one-column stand-in, so that no byte of it can move the cursor or
// ring the bell, and every character takes as many columns as it has bytes. Texts too long for the
// line are cut by the helpers below, which count columns so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.hpp"

namespace mokuji {

// The widest text of the line: it starts in column 1 and leaves the last column empty, so that the
// terminal neither wraps nor scrolls.
inline constexpr std::size_t kBottomLineColumns = 79;

// A text from outside as the line shows it.
struct OutsideText {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// The columns the text takes when shown.
[[nodiscard]] std::size_t shownColumns(OutsideText text);

// The length of the longest start of the text that fits in `columns`, cut after its last whole
// word (the spaces before the cut left out); with no space in that start, after the last whole
// character that fits.
[[nodiscard]] std::size_t wordCut(OutsideText text, std::size_t columns);

// Where the longest end of the text that fits in `columns` begins (a character start).
[[nodiscard]] std::size_t tailStart(OutsideText text, std::size_t columns);

// Writes the text as the line shows it.
void writeShown(Console& console, OutsideText text);

// Writes the text whole when it fits in `columns`; else cut by wordCut and followed by the
// ellipsis, the two within `columns`.
void writeFitted(Console& console, OutsideText text, std::size_t columns);

}  // namespace mokuji
