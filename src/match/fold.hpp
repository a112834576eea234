// Character folding: one Shift-JIS character to its canonical unit, so that the written forms of
// one word (full and half width, hiragana and katakana, letter case, long-vowel and minus signs)
// compare equal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// One or two bytes, compared whole. A one-byte unit is never a lead byte, except the lone lead
// byte that ends a cut-off text (see foldUnit).
struct FoldedUnit {
  std::uint8_t bytes[2] = {0, 0};
  std::uint8_t size = 0;

  friend bool operator==(const FoldedUnit& a, const FoldedUnit& b) {
    return a.size == b.size && a.bytes[0] == b.bytes[0] && (a.size < 2 || a.bytes[1] == b.bytes[1]);
  }
};

struct FoldResult {
  FoldedUnit unit;
  std::uint8_t sourceLength = 0;  // 1 or 2 bytes of the text
};

// Folds the character that starts at text[0]; `available` (at least 1) is how many bytes may be
// read from there. A lead byte with no byte after it within `available` comes back as itself, a
// one-byte unit of source length 1, and no byte beyond is read.
FoldResult foldUnit(const std::uint8_t* text, std::size_t available);

}  // namespace mokuji
