// CP932 and Unicode: the Unicode character of each CP932 code, and the CP932 code a Unicode
// character is taken as. A UTF-8 index file is read through them as its Shift-JIS twin (the same
// file through `iconv -f CP932 -t UTF-8`) would be: each character that CP932 holds counts as its
// code, in matching, folding and the columns it takes.
//
// The tables are glibc's CP932 (tools/gen_cp932.py writes them from it; the tests hold them to the
// system's iconv), computed at compile time: no conversion runs while the program does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// A code is a one-byte code (below 0x100: ASCII, the half-width katakana 0xA1-0xDF) or a
// two-byte one, lead byte << 8 | trail byte.
inline constexpr std::uint16_t kNoCp932 = 0xFFFF;  // no code for the character
inline constexpr char16_t kNoCharacter = 0xFFFF;   // no character for the code

namespace cp932_detail {
struct EncodeTable {
  static constexpr std::size_t kMaxBlocks = 160;
  std::uint8_t blockOf[256];  // the block of a high byte; 0 is the empty block
  std::uint16_t blocks[kMaxBlocks][256];
};
struct DecodeTable {
  char16_t of[64 * 256];  // two-byte codes, by lead byte row (0x80-0x9F, 0xE0-0xFF), then trail
};
extern const EncodeTable kEncode;
extern const DecodeTable kDecode;
}  // namespace cp932_detail

// The CP932 code the character is taken as, or kNoCp932. Every character in CP932's table, and
// the few that iconv takes into it besides (〜 U+301C as 0x8160, − U+2212 as 0x817C, ‖ U+2016 as
// 0x8161, — U+2014 as 0x815C, ¢ £ ¬ as their full-width forms, ¥ and ‾ as 0x5C and 0x7E). Where
// CP932 has a character twice (NEC row 13, the IBM extensions), the code iconv chooses.
inline std::uint16_t cp932Code(char32_t c) {
  if (c > 0xFFFF) return kNoCp932;
  const auto& t = cp932_detail::kEncode;
  return t.blocks[t.blockOf[c >> 8]][c & 0xFF];
}

// Every character taken as the code (its own, and those iconv takes into it besides), into out
// (room for kMaxCharactersOfCode); returns how many.
inline constexpr std::size_t kMaxCharactersOfCode = 4;
std::size_t charactersOfCode(std::uint16_t code, char32_t* out);

// The Unicode character of a code, or kNoCharacter.
inline char16_t cp932Character(std::uint16_t code) {
  if (code < 0x80) return static_cast<char16_t>(code);
  if (code >= 0xA1 && code <= 0xDF) return static_cast<char16_t>(0xFF61 + (code - 0xA1));
  if (code < 0x100) return kNoCharacter;
  const unsigned lead = code >> 8;
  if (lead < 0x80 || (lead > 0x9F && lead < 0xE0)) return kNoCharacter;
  const std::size_t row = lead < 0xE0 ? lead - 0x80u : lead - 0xE0u + 32u;
  return cp932_detail::kDecode.of[row * 256 + (code & 0xFF)];
}

}  // namespace mokuji
