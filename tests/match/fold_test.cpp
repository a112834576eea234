// The fold over every one-byte value and every two-byte code, against a table of cases and against
// expectations worked out from what the characters are (fold_expectations.inc, made from
// Python's cp932 codec and Unicode's compatibility forms by make_fold_expectations.py).
#include "match/fold.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "match/match_support.hpp"

namespace mokuji {
namespace {

// Both ends belong to the range: isCharacterCode accepts a code equal to first or to last.
struct CodeRange {
  unsigned first;
  unsigned last;
};
// size tells how many of bytes count. When it is 1, EveryTwoByteCode reads bytes[0] alone;
// otherwise it reads both, lead byte first.
struct ExpectedFold {
  unsigned code;
  unsigned size;
  std::uint8_t bytes[2];
};
struct HiraganaPair {
  unsigned hiragana;
  unsigned katakana;
};
#include "match/fold_expectations.inc"

// Takes one or two bytes in stored order and counts them into size as it goes, so unit({0xB6,
// 0xDE}) has size 2 and unit({0x2D}) has size 1.
FoldedUnit unit(std::initializer_list<std::uint8_t> bytes) {
  FoldedUnit u;
  for (std::uint8_t b : bytes) u.bytes[u.size++] = b;
  return u;
}

// The result has two bytes whatever the code: 0x889F gives 88 9F. The second cast drops the high
// byte.
FoldedUnit unitOfCode(unsigned code) { return unit({std::uint8_t(code >> 8), std::uint8_t(code)}); }

// Offers foldUnit both bytes even when the first is no lead byte. It should then consume just one,
// which EveryTwoByteCode checks through sourceLength.
FoldResult foldCode(unsigned code) {
  const std::uint8_t text[2] = {static_cast<std::uint8_t>(code >> 8),
                                static_cast<std::uint8_t>(code & 0xFF)};
  return foldUnit(text, 2);
}

// Units are compared as this text so that a failure prints readable hex. For a one-byte unit the
// format has a single conversion, and printf ignores the extra argument.
std::string show(const FoldedUnit& u) {
  char text[16];
  std::snprintf(text, sizeof text, u.size == 1 ? "%02X" : "%02X %02X", u.bytes[0], u.bytes[1]);
  return text;
}

TEST(FoldTest, NamedCases) {
  // Each text must be exactly one character, because the loop expects sourceLength to equal the
  // size of the whole text.
  struct Case {
    const char* name;
    std::string text;
    FoldedUnit expected;
  };
  using test::sjis;
  const Case cases[] = {
      {"ガ is the two-byte unit B6 DE", sjis("ガ"), unit({0xB6, 0xDE})},
      {"half-width ｶ alone", sjis("ｶ"), unit({0xB6})},
      {"half-width ﾞ alone", sjis("ﾞ"), unit({0xDE})},
      {"が folds like ガ", sjis("が"), unit({0xB6, 0xDE})},
      {"ヴ", sjis("ヴ"), unit({0xB3, 0xDE})},
      {"パ takes the semi-voiced mark", sjis("パ"), unit({0xCA, 0xDF})},
      {"half-width ｰ", sjis("ｰ"), unit({0x2D})},
      {"long-vowel sign ー", sjis("ー"), unit({0x2D})},
      {"full-width minus －", sjis("－"), unit({0x2D})},
      {"ASCII hyphen-minus", "-", unit({0x2D})},
      {"full-width ａ", sjis("ａ"), unit({0x41})},
      {"full-width Ａ", sjis("Ａ"), unit({0x41})},
      {"ASCII a", "a", unit({0x41})},
      {"full-width ９", sjis("９"), unit({0x39})},
      {"ideographic space", sjis("　"), unit({0x20})},
      {"a kanji stays, lead byte first", sjis("亜"), unit({0x88, 0x9F})},
      {"。 stays two bytes", sjis("。"), unit({0x81, 0x42})},
      {"ヶ stays two bytes", sjis("ヶ"), unit({0x83, 0x96})},
      {"ゐ folds to ヰ", sjis("ゐ"), unit({0x83, 0x90})},
      {"ヰ stays ヰ", sjis("ヰ"), unit({0x83, 0x90})},
      {"！ stays two bytes", sjis("！"), unit({0x81, 0x49})},
      {"0x80 begins a two-byte character", "\x80\x41", unit({0x80, 0x41})},
      {"0xA0 is a one-byte character", "\xA0", unit({0xA0})},
      {"the unassigned code after ９ is a colon", "\x82\x59", unit({0x3A})},
      {"0x8581 is A", "\x85\x81", unit({0x41})},
      {"0x8580 stays two bytes", "\x85\x80", unit({0x85, 0x80})},
      {"the double-byte copy of ｰ is 0xB0", "\x85\xAE", unit({0xB0})},
  };
  for (const Case& c : cases) {
    const FoldResult r = foldUnit(test::bytesOf(c.text), c.text.size());
    EXPECT_EQ(show(r.unit), show(c.expected)) << c.name;
    EXPECT_EQ(r.sourceLength, c.text.size()) << c.name;
  }
}

TEST(FoldTest, EveryOneByteValue) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    // Followed by a byte that must not become part of a one-byte character.
    const std::uint8_t text[2] = {byte, 0x41};
    // With a length of 1 the 0x41 behind the byte is out of bounds for the fold, so even a lead
    // byte has to come back as a single byte.
    const FoldResult alone = foldUnit(text, 1);
    EXPECT_EQ(alone.unit.size, 1) << value;
    EXPECT_EQ(alone.sourceLength, 1) << value;
    if (isLeadByte(byte)) {
      // A lead byte with nothing after it comes back as itself.
      EXPECT_EQ(alone.unit.bytes[0], byte) << value;
      EXPECT_EQ(foldUnit(text, 2).sourceLength, 2) << value;
      continue;
    }
    std::uint8_t expected = byte;
    // The value < 0x80 test keeps bytes above ASCII away from islower, whose answer for them
    // depends on the locale. So 0x61 is expected as 0x41, while 0xB6 is expected unchanged.
    if (value < 0x80 && std::islower(static_cast<int>(value))) {
      expected = static_cast<std::uint8_t>(std::toupper(static_cast<int>(value)));
    }
    if (value == 0xB0) expected = '-';
    EXPECT_EQ(alone.unit.bytes[0], expected) << value;
    EXPECT_FALSE(isLeadByte(alone.unit.bytes[0])) << value;
    EXPECT_EQ(foldUnit(text, 2).sourceLength, 1) << value;
  }
}

bool isCharacterCode(unsigned code) {
  for (const CodeRange& r : kCharacterCodes) {
    if (code >= r.first && code <= r.last) return true;
  }
  return false;
}

// A null result means the table lists no change, and the caller then expects the code to fold to
// itself.
const ExpectedFold* changedCode(unsigned code) {
  for (const ExpectedFold& e : kChangedCodes) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

// 0 stands for "no pair". It cannot be mistaken for a katakana, since two-byte codes here start at
// 0x8000.
unsigned katakanaOf(unsigned hiragana) {
  for (const HiraganaPair& p : kHiraganaKatakana) {
    if (p.hiragana == hiragana) return p.katakana;
  }
  return 0;
}

TEST(FoldTest, EveryTwoByteCode) {
  for (unsigned code = 0x8000; code <= 0xFFFF; ++code) {
    const auto first = static_cast<std::uint8_t>(code >> 8);
    const FoldResult r = foldCode(code);
    if (!isLeadByte(first)) {
      EXPECT_EQ(r.sourceLength, 1) << std::hex << code;
      continue;
    }
    EXPECT_EQ(r.sourceLength, 2) << std::hex << code;
    // From 0x85DE on, each code must come back unchanged, whether or not a character is assigned
    // to it.
    if (code >= 0x85DE) {
      EXPECT_EQ(show(r.unit), show(unitOfCode(code))) << std::hex << code;
      continue;
    }
    if (r.unit.size == 1) {
      EXPECT_FALSE(isLeadByte(r.unit.bytes[0])) << std::hex << code;
    } else {
      // These shapes are required of unassigned codes too. A two-byte result is the code itself,
      // the paired katakana (ゐ 0x82EE gives 83 90), or a half-width base with its mark (が 0x82AA
      // gives B6 DE). Without the != 0 test, a code lacking a pair would also be allowed to fold
      // to 00 00.
      const bool itself = r.unit == unitOfCode(code);
      const bool katakana = katakanaOf(code) != 0 && r.unit == unitOfCode(katakanaOf(code));
      const bool halfWidthAndMark = r.unit.bytes[0] >= 0xA6 && r.unit.bytes[0] <= 0xDD &&
                                    (r.unit.bytes[1] == 0xDE || r.unit.bytes[1] == 0xDF);
      EXPECT_TRUE(itself || katakana || halfWidthAndMark) << std::hex << code;
    }
    // An exact result is known just for codes in kCharacterCodes; the rest get the shape check
    // above and nothing more.
    if (isCharacterCode(code)) {
      const ExpectedFold* e = changedCode(code);
      const FoldedUnit expected =
          e == nullptr ? unitOfCode(code)
                       : (e->size == 1 ? unit({e->bytes[0]}) : unit({e->bytes[0], e->bytes[1]}));
      EXPECT_EQ(show(r.unit), show(expected)) << std::hex << code;
    }
  }
}

// Compares two results of the fold with each other, not with kChangedCodes, so it holds the pairs
// together even where both sides change: が and ガ both give B6 DE.
TEST(FoldTest, HiraganaFoldLikeTheirKatakana) {
  for (const HiraganaPair& p : kHiraganaKatakana) {
    EXPECT_EQ(show(foldCode(p.hiragana).unit), show(foldCode(p.katakana).unit))
        << std::hex << p.hiragana;
  }
}

TEST(FoldTest, ALoneLeadByteAtTheEndIsReadAlone) {
  // The byte sits right before an unreadable page, so a fold that looked for the trail byte
  // despite the length of 1 would fault instead of passing unnoticed.
  const test::GuardedBytes lone(std::string("\x83"), test::GuardedBytes::Against::End);
  const FoldResult r = foldUnit(lone.data(), 1);
  EXPECT_EQ(show(r.unit), "83");
  EXPECT_EQ(r.sourceLength, 1);
}

}  // namespace
}  // namespace mokuji
