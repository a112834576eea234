// The CP932 tables against the system's iconv, and the UTF-8 rules of index text: which bytes are
// characters, what each is shown as, the columns it takes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "text/cp932.hpp"
#include "text/index_text.hpp"
#include "text/sjis.hpp"
#include "text/utf8.hpp"

namespace mokuji {
namespace {

// The whole conversion of the bytes, or nothing when any of it fails.
std::string convert(iconv_t cd, const std::string& in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string source = in;
  char out[16];
  char* from = source.data();
  std::size_t fromLeft = source.size();
  char* to = out;
  std::size_t toLeft = sizeof out;
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) || fromLeft != 0) {
    return {};
  }
  return std::string(out, sizeof out - toLeft);
}

std::string utf32(char32_t c) {
  const char bytes[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
                         static_cast<char>(c >> 16 & 0xFF), 0};
  return std::string(bytes, 4);
}

// Every character of the Basic Multilingual Plane is taken as the code iconv converts it to, and
// every two-byte code is the character iconv converts it to.
TEST(Cp932Tables, AreTheSystemsIconv) {
  const iconv_t toCp932 = iconv_open("CP932", "UTF-32LE");
  const iconv_t toUnicode = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(toCp932, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(toUnicode, reinterpret_cast<iconv_t>(-1));
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string code = convert(toCp932, utf32(c));
    std::uint16_t expected = kNoCp932;
    if (code.size() == 1) expected = static_cast<std::uint8_t>(code[0]);
    if (code.size() == 2) {
      expected = static_cast<std::uint16_t>(static_cast<std::uint8_t>(code[0]) << 8 |
                                            static_cast<std::uint8_t>(code[1]));
    }
    ASSERT_EQ(cp932Code(c), expected) << std::hex << "U+" << static_cast<unsigned>(c);
  }
  for (unsigned code = 0x8100; code <= 0xFCFF; ++code) {
    if (!isLeadByte(static_cast<std::uint8_t>(code >> 8))) continue;
    const std::string character =
        convert(toUnicode, std::string{static_cast<char>(code >> 8), static_cast<char>(code)});
    char32_t expected = kNoCharacter;
    if (character.size() == 4) std::memcpy(&expected, character.data(), 4);
    ASSERT_EQ(static_cast<char32_t>(cp932Character(static_cast<std::uint16_t>(code))), expected)
        << std::hex << code;
  }
  iconv_close(toCp932);
  iconv_close(toUnicode);
  EXPECT_EQ(cp932Code(0x20BB7), kNoCp932);  // 𠮷
}

TEST(Cp932Tables, CharactersOfACode) {
  char32_t found[kMaxCharactersOfCode];
  ASSERT_EQ(charactersOfCode(0x8160, found), 2u);  // ～ and 〜
  EXPECT_EQ(found[0], 0xFF5Eu);
  EXPECT_EQ(found[1], 0x301Cu);
  ASSERT_EQ(charactersOfCode(0x5C, found), 2u);  // \ and ¥
  EXPECT_EQ(found[1], 0xA5u);
  EXPECT_EQ(charactersOfCode(0x8790, found), 0u);  // ≒ of NEC row 13 is taken as 0x81E0
  ASSERT_EQ(charactersOfCode(0x81E0, found), 1u);
  EXPECT_EQ(found[0], 0x2252u);
}

TEST(Utf8Text, DecodesWellFormedSequencesAndBadBytes) {
  const struct {
    const char* bytes;
    char32_t value;
    std::size_t length;
    bool valid;
  } cases[] = {
      {"A", 'A', 1, true},
      {"\xc2\xa2", 0xA2, 2, true},
      {"\xe3\x81\x82", 0x3042, 3, true},
      {"\xf0\xa0\xae\xb7", 0x20BB7, 4, true},
      {"\xe3\x81"
       "A",
       0xE3, 1, false},                      // cut off by a byte that cannot continue it
      {"\xe3\x81", 0xE3, 1, false},          // cut off by the end
      {"\x80", 0x80, 1, false},              // a continuation byte alone
      {"\xc0\xaf", 0xC0, 1, false},          // overlong
      {"\xe0\x80\xaf", 0xE0, 1, false},      // overlong
      {"\xed\xa0\x80", 0xED, 1, false},      // a surrogate
      {"\xf4\x90\x80\x80", 0xF4, 1, false},  // above U+10FFFF
      {"\xff", 0xFF, 1, false},
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.bytes);
    const DecodedCharacter d = decodeUtf8(p, p + std::strlen(c.bytes));
    EXPECT_EQ(d.value, c.value) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    EXPECT_EQ(d.valid, c.valid) << c.bytes;
  }
}

TEST(Utf8Text, AppearanceAndColumns) {
  const struct {
    const char* bytes;
    Utf8Shown shown;
    std::size_t columns;
  } cases[] = {
      {"A", Utf8Shown::Character, 1},
      {"\t", Utf8Shown::Control, 1},
      {"ｱ", Utf8Shown::Character, 1},  // half-width: one byte in CP932
      {"あ", Utf8Shown::Character, 2},
      {"〜", Utf8Shown::Character, 2},  // 0x8160
      {"¢", Utf8Shown::Character, 2},   // 0x8191
      {"¥", Utf8Shown::Character, 1},   // 0x5C
      {"𠮷", Utf8Shown::Character, 2},  // none: the terminal's two columns
      {"鷗", Utf8Shown::Character, 2},
      {"😀", Utf8Shown::Character, 2},
      {"é", Utf8Shown::Character, 1},
      {"\xcc\x81", Utf8Shown::Character, 0},    // a combining mark
      {"\xee\x80\x80", Utf8Shown::Geta, 2},     // U+E000, CP932's user-defined area
      {"\xef\xa3\xbf", Utf8Shown::Geta, 2},     // U+F8FF, private use
      {"\xc2\x85", Utf8Shown::StandIn, 1},      // a C1 control
      {"\xe2\x80\xae", Utf8Shown::StandIn, 1},  // right-to-left override
      {"\xef\xbf\xbf", Utf8Shown::StandIn, 1},  // a noncharacter
      {"\x80", Utf8Shown::StandIn, 1},          // a bad byte
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.bytes);
    const std::size_t n = std::strlen(c.bytes);
    const Utf8Appearance look = appearanceOf(decodeUtf8(p, p + n));
    EXPECT_EQ(look.shown, c.shown) << c.bytes;
    EXPECT_EQ(look.columns, c.columns) << c.bytes;
    const IndexText& text = utf8Text();
    EXPECT_EQ(text.characterLength(p, p + n), c.shown == Utf8Shown::StandIn && n == 1 ? 1u : n);
    EXPECT_EQ(text.columns(p, text.characterLength(p, p + n)), c.columns) << c.bytes;
  }
}

TEST(Utf8Text, WindowsAreCheckedWithoutTheirCutEnd) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"あいう", true},
      {"あい\xe3", true},  // the start of a character, cut off by the end
      {"あい\xe3\x81", true},
      {"あい\xf0\x9f\x98", true},
      {"あい\xe0", true},
      {"あい\xe3\x41", false},  // broken off inside
      {"あい\x80", false},
      {"\x82\xa0\x82\xa2", false},  // Shift-JIS
      {"あい\xed\xa0", false},      // the start of a surrogate
      {"あい\xc0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.valid)
        << c.bytes;
  }
}

}  // namespace
}  // namespace mokuji
