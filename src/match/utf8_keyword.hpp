// The rules of one keyword for a UTF-8 index, shared by the search and the marking of matches:
// how a keyword given in UTF-8 becomes its WorkingKeyword, and whether (and over how many bytes of
// the text) it matches at one character start.
//
// A UTF-8 file is searched as its Shift-JIS twin: each character counts as the unit its CP932 code
// gives, folded or exact as in Shift-JIS text (so 〜 and ～, both 0x8160, are one character), and
// the WorkingKeyword holds the units of the keyword's characters, as the twin's keyword would. A
// character CP932 cannot hold is a unit of its own that only the same character matches: written
// kEscape and its scalar value in three bytes. No other unit begins with kEscape (CP932 has no
// code with lead byte 0xFF), so a unit's first byte says which kind it is, and an escape is only
// ever compared whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/fold.hpp"
#include "match/keyword_attempt.hpp"
#include "text/cp932.hpp"
#include "text/limits.hpp"
#include "text/utf8.hpp"

namespace mokuji {

inline constexpr std::uint8_t kEscape = 0xFF;

// The WorkingKeyword: the twin's units, an escape taking four bytes where the twin counts two.
inline constexpr std::size_t kUtf8WorkingRoom = 2 * kKeywordBytes;

// One unit: up to four bytes; size 0 for a bad byte, which no keyword unit equals.
struct Utf8Unit {
  std::uint8_t bytes[4] = {};
  std::uint8_t size = 0;
};

inline Utf8Unit unitOf(const DecodedCharacter& c, MatchMode mode) {
  Utf8Unit unit;
  if (!c.valid) return unit;
  const std::uint16_t code =
      c.value < 0x80 ? static_cast<std::uint16_t>(c.value) : cp932Code(c.value);
  if (code == kNoCp932) {
    unit.bytes[0] = kEscape;
    unit.bytes[1] = static_cast<std::uint8_t>(c.value >> 16);
    unit.bytes[2] = static_cast<std::uint8_t>(c.value >> 8);
    unit.bytes[3] = static_cast<std::uint8_t>(c.value);
    unit.size = 4;
    return unit;
  }
  PackedUnit packed = code;
  if (mode == MatchMode::Folded) {
    if (code < 0x100) {
      packed = kFoldOneByte[code];
    } else {
      const std::uint8_t twin[2] = {static_cast<std::uint8_t>(code >> 8),
                                    static_cast<std::uint8_t>(code & 0xFF)};
      packed = foldPacked(twin, 2).unit;
    }
  }
  if (isTwoByteUnit(packed)) {
    unit.bytes[0] = static_cast<std::uint8_t>(packed >> 8);
    unit.bytes[1] = static_cast<std::uint8_t>(packed & 0xFF);
    unit.size = 2;
  } else {
    unit.bytes[0] = static_cast<std::uint8_t>(packed);
    unit.size = 1;
  }
  return unit;
}

// The bytes the twin's keyword takes for these UTF-8 characters (bytes that are not well-formed
// UTF-8 count one each): one for ASCII and the half-width katakana, two for any other character,
// those CP932 cannot hold included (the 〓 the twin would show).
std::size_t twinBytes(const std::uint8_t* utf8, std::size_t count);

// Writes the WorkingKeyword of the UTF-8 keyword (its first `count` bytes, up to a CR or LF) to out
// (room for kUtf8WorkingRoom) and returns its length; 0 when nothing is left to match, when a byte
// is no part of a well-formed character or when the units do not fit.
std::size_t prepareUtf8Keyword(const std::uint8_t* typed, std::size_t count, MatchMode mode,
                               std::uint8_t* out);

// How many bytes of the text from p a match of the WorkingKeyword k (n > 0 bytes) covers when it
// must end at or before limit, or 0 when there is none at p. A match covers whole characters of
// the text. Reads nothing at or after limit.
inline std::size_t utf8MatchedLengthBefore(const std::uint8_t* k, std::size_t n, MatchMode mode,
                                           const std::uint8_t* p, const std::uint8_t* limit) {
  const std::uint8_t* const start = p;
  std::size_t used = 0;
  while (p < limit) {
    const DecodedCharacter c = decodeUtf8(p, limit);
    const Utf8Unit unit = unitOf(c, mode);
    if (unit.size == 0 || unit.size > n - used) return 0;
    for (std::size_t i = 0; i < unit.size; ++i) {
      if (k[used + i] != unit.bytes[i]) return 0;
    }
    used += unit.size;
    p += c.length;
    if (used == n) return static_cast<std::size_t>(p - start);
  }
  return 0;
}

// As utf8MatchedLengthBefore over the text up to `end`, except that, as in Shift-JIS, an exact
// match needs a byte after it within the text (the record's line end).
inline std::size_t utf8MatchedLength(const std::uint8_t* k, std::size_t n, MatchMode mode,
                                     const std::uint8_t* p, const std::uint8_t* end) {
  const std::size_t covered = utf8MatchedLengthBefore(k, n, mode, p, end);
  if (mode == MatchMode::Exact && covered == static_cast<std::size_t>(end - p)) return 0;
  return covered;
}

}  // namespace mokuji
