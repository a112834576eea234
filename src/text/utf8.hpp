// UTF-8 as the text of an index file: the well-formed sequences, what each character is shown as
// under the stand-in rule of Shift-JIS text, and the columns it takes.
//
// A sequence is well-formed as Unicode defines it (no overlong form, no surrogate, nothing above
// U+10FFFF). Every byte that is no part of a well-formed sequence is a character of its own, a bad
// byte: `E3 81` before a byte that cannot continue it is two bad bytes, and that byte starts
// afresh. A lead byte therefore always starts a character, and an ASCII byte is always one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/cp932.hpp"

namespace mokuji {

inline constexpr std::uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

struct DecodedCharacter {
  char32_t value = 0;       // the scalar value; the byte itself for a bad byte
  std::uint8_t length = 1;  // 1 to 4
  bool valid = false;       // a well-formed sequence (an ASCII byte is one)
};

// The character at p (p < end); only bytes before end are read.
inline DecodedCharacter decodeUtf8(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  const DecodedCharacter bad{b, 1, false};
  const auto left = static_cast<std::size_t>(end - p);
  auto continues = [](std::uint8_t c) { return (c & 0xC0) == 0x80; };
  if (b < 0xC2) return bad;
  if (b < 0xE0) {
    if (left < 2 || !continues(p[1])) return bad;
    return {static_cast<char32_t>((b & 0x1F) << 6 | (p[1] & 0x3F)), 2, true};
  }
  if (b < 0xF0) {
    if (left < 3) return bad;
    const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t high = b == 0xED ? 0x9F : 0xBF;
    if (p[1] < low || p[1] > high || !continues(p[2])) return bad;
    return {static_cast<char32_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)), 3, true};
  }
  if (b < 0xF5) {
    if (left < 4) return bad;
    const std::uint8_t low = b == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = b == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high || !continues(p[2]) || !continues(p[3])) return bad;
    return {static_cast<char32_t>((b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 |
                                  (p[3] & 0x3F)),
            4, true};
  }
  return bad;
}

// Writes the UTF-8 form of a scalar value to out (room for 4); returns its length.
std::size_t encodeUtf8(char32_t c, std::uint8_t* out);

// What a character of UTF-8 text is shown as.
enum class Utf8Shown : std::uint8_t {
  Character,  // as it is on UTF-8 outputs; elsewhere its CP932 code, or for a character CP932
              // cannot hold 〓 when it takes two columns, '?' when one, nothing when none
  Control,    // a control byte (below 0x20, and 0x7F): it acts, or is the stand-in, as in
              // Shift-JIS text
  StandIn,    // '?': a bad byte, a C1 control, a noncharacter, a control of the writing direction
              // or a line or paragraph separator, which would move what follows
  Geta,       // 〓: a private-use character (the CP932 user-defined area among them)
};

struct Utf8Appearance {
  Utf8Shown shown = Utf8Shown::StandIn;
  std::uint8_t columns = 1;
  std::uint16_t code = kNoCp932;  // the CP932 code the character is taken as, if any
};

// How the character (valid: a well-formed one; else the bad byte) is shown and how many columns
// it takes: a character CP932 holds the columns of its code (1 for ASCII and the half-width
// katakana, 2 for a two-byte code), any other the columns a terminal gives it (2 for the wide and
// full-width ones, 0 for a combining mark, else 1), a stand-in 1, the geta mark 2.
Utf8Appearance appearanceOf(const DecodedCharacter& character);

// The columns a terminal gives a character: 2 (East Asian wide and full-width), 0 (combining
// marks), else 1.
std::size_t terminalColumns(char32_t c);

// Whether the bytes are well-formed UTF-8, apart from the start of a sequence cut off by their
// end.
bool isValidUtf8(const std::uint8_t* bytes, std::size_t count);

}  // namespace mokuji
