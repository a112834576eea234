// Character folding: one Shift-JIS character to its canonical unit, so that the written forms of
// one word (full and half width, hiragana and katakana, letter case, long-vowel and minus signs)
// compare equal.
//
// The fold rules are written once, as constexpr functions in fold.cpp; the tables declared here are
// computed from them at compile time, and every fold at run time is a table look-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/sjis.hpp"

namespace mokuji {

// One or two bytes, compared whole. A one-byte unit is never a lead byte, except the lone lead
// byte that ends a cut-off text (see foldUnit).
struct FoldedUnit {
  std::uint8_t bytes[2] = {0, 0};
  std::uint8_t size = 0;

  friend constexpr bool operator==(const FoldedUnit& a, const FoldedUnit& b) {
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

// A unit in the 16 bits the fold tables hold: a value below 0x100 is the one-byte unit of that
// value; any other value is a two-byte unit, first byte high. No two-byte unit begins with 0x00
// (its first byte is a lead byte or a half-width katakana), so the two kinds never meet.
using PackedUnit = std::uint16_t;

constexpr bool isTwoByteUnit(PackedUnit unit) { return unit >= 0x100; }

// The two-byte table covers the codes with lead byte 0x80 to 0x85; every code from
// kFoldIdentityFrom up folds to itself (checked at compile time against the rules).
inline constexpr unsigned kFoldTableFirstCode = 0x8000;
inline constexpr unsigned kFoldIdentityFrom = 0x8600;

extern const std::array<PackedUnit, 256> kFoldOneByte;
extern const std::array<PackedUnit, kFoldIdentityFrom - kFoldTableFirstCode> kFoldLowCodes;

struct PackedFold {
  PackedUnit unit;
  std::uint8_t sourceLength;
};

// The fold of foldUnit in packed form, for the matchers' inner loops. Same contract: reads
// text[0], and text[1] only when text[0] is a lead byte and available >= 2.
inline PackedFold foldPacked(const std::uint8_t* text, std::size_t available) {
  const std::uint8_t first = text[0];
  if (!isLeadByte(first) || available < 2) return {kFoldOneByte[first], 1};
  const unsigned code = static_cast<unsigned>(first) << 8 | text[1];
  if (code >= kFoldIdentityFrom) return {static_cast<PackedUnit>(code), 2};
  return {kFoldLowCodes[code - kFoldTableFirstCode], 2};
}

}  // namespace mokuji
