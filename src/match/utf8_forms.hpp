// The UTF-8 characters that stand for a unit of a UTF-8 keyword's WorkingKeyword: the forms the
// matcher's candidate filter looks for and the span matcher's first characters, found from the
// fold tables and the CP932 tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/fold.hpp"
#include "match/utf8_keyword.hpp"
#include "text/cp932.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// Calls f(c) for every character whose unit (in `mode`) is the `size` bytes at `unit`.
template <typename F>
inline void forEachCharacterOfUnit(const std::uint8_t* unit, std::size_t size, MatchMode mode,
                                   F f) {
  char32_t characters[kMaxCharactersOfCode];
  auto ofCode = [&](std::uint16_t code) {
    const std::size_t n = charactersOfCode(code, characters);
    for (std::size_t i = 0; i < n; ++i) f(characters[i]);
  };
  if (size == 4) {
    if (unit[0] == kEscape) {
      f(static_cast<char32_t>(unit[1]) << 16 | static_cast<char32_t>(unit[2]) << 8 | unit[3]);
    }
    return;
  }
  const PackedUnit wanted = size == 1 ? unit[0] : static_cast<PackedUnit>(unit[0] << 8 | unit[1]);
  if (mode == MatchMode::Exact) {
    ofCode(wanted);
    return;
  }
  // Every code from kFoldIdentityFrom up folds to itself; below, the tables say. (A two-byte unit
  // that begins with a half-width katakana is a voiced one, which only codes below fold to.)
  if (size == 2 && isLeadByte(unit[0]) && wanted >= kFoldIdentityFrom) {
    ofCode(wanted);
    return;
  }
  for (unsigned b = 0; b < 0x100; ++b) {
    if ((b < 0x80 || (b >= 0xA1 && b <= 0xDF)) && kFoldOneByte[b] == wanted) {
      ofCode(static_cast<std::uint16_t>(b));
    }
  }
  for (unsigned code = 0x8140; code < kFoldIdentityFrom; ++code) {
    if (!isTrailByte(static_cast<std::uint8_t>(code & 0xFF))) continue;
    if (kFoldLowCodes[code - kFoldTableFirstCode] == wanted) {
      ofCode(static_cast<std::uint16_t>(code));
    }
  }
}

// Calls f(form, unitSize) for every character whose unit begins K at `at`.
template <typename F>
inline void forEachStart(const std::uint8_t* k, std::size_t n, std::size_t at, MatchMode mode,
                         F f) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    if (at + size > n) break;
    forEachCharacterOfUnit(k + at, size, mode, [&](char32_t c) { f(c, size); });
  }
}

// Calls f(character) for every character whose unit ends K at `at` (its last byte before it).
template <typename F>
inline void forEachEnd(const std::uint8_t* k, std::size_t at, MatchMode mode, F f) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    if (size > at) break;
    forEachCharacterOfUnit(k + at - size, size, mode, f);
  }
}

}  // namespace mokuji
