// Typed UTF-8 and EUC-JP to Shift-JIS key bytes. Expected bytes come from Python's codecs.
#include "platform/typed_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mokuji {
namespace {

// Feeds typed byte sequences to a fresh decoder for each table row and compares the resulting keys
// with the expected list. This value marks a key that is not a byte; being negative, it lies
// outside 0 to 255.
constexpr int kBad = -1;

struct TypedCase {
  const char* what;
  Encoding typed;
  std::string bytes;
  std::vector<int> keys;
};

// Feeds the bytes one at a time, as they arrive from the terminal.
std::vector<int> decode(Encoding typed, const std::string& bytes) {
  TypedTextDecoder decoder;
  std::string error;
  EXPECT_TRUE(decoder.setUp(typed, error)) << error;
  std::vector<int> keys;
  for (char c : bytes) {
    // Where char is signed, 0xe6 would be negative without the cast.
    const TypedKeys got = decoder.feed(static_cast<std::uint8_t>(c));
    // One byte can yield no key or several: after E3 81, which could still become a character, the
    // letter a brings both the bad key and itself.
    for (int i = 0; i < got.count; ++i) {
      keys.push_back(got.values[i].isByte() ? got.values[i].byte : kBad);
    }
  }
  return keys;
}

TEST(TypedTextDecoder, CollectsCharactersIntoShiftJis) {
  const Encoding utf8 = Encoding::Utf8;
  const Encoding euc = Encoding::EucJp;
  // Some literals are split because a hex escape takes every hex digit after it: "\x80a" would
  // read as one escape.
  const TypedCase cases[] = {
      {"ascii and control bytes pass", utf8, "aZ\\\r\x7f", {'a', 'Z', '\\', '\r', 0x7f}},
      {"kanji, lead byte first", utf8, "\xe6\xa4\x9c\xe7\xb4\xa2", {0x8c, 0x9f, 0x8d, 0xf5}},
      {"half-width katakana is one byte", utf8, "\xef\xbd\xb1", {0xb1}},
      {"full-width y", utf8, "\xef\xbd\x99", {0x82, 0x99}},
      {"wave dash as IMEs type it", utf8, "\xe3\x80\x9c", {0x81, 0x60}},
      {"an emoji Shift-JIS cannot hold",
       utf8,
       "a\xf0\x9f\x98\x80"
       "b",
       {'a', kBad, 'b'}},
      {"e with acute has no Shift-JIS form", utf8, "\xc3\xa9", {kBad}},
      {"a stray continuation byte",
       utf8,
       "\x80"
       "a",
       {kBad, 'a'}},
      {"a sequence broken by a letter keeps the letter",
       utf8,
       "\xe3\x81"
       "a",
       {kBad, 'a'}},
      {"a sequence broken by Enter keeps the Enter", utf8, "\xe3\r", {kBad, '\r'}},
      {"a sequence broken by another", utf8, "\xe3\xe3\x81\x82", {kBad, 0x82, 0xa0}},
      {"an overlong form", utf8, "\xc0\xaf", {kBad, kBad}},
      {"an encoded surrogate", utf8, "\xed\xa0\x80", {kBad}},
      {"euc-jp kanji", euc, "\xb8\xa1\xba\xf7", {0x8c, 0x9f, 0x8d, 0xf5}},
      {"euc-jp half-width katakana", euc, "\x8e\xb1", {0xb1}},
      {"euc-jp broken by a letter",
       euc,
       "\xb8"
       "a",
       {kBad, 'a'}},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing whole lists also checks how many bad keys come out: two for the overlong C0 AF,
    // but one for the three-byte surrogate.
    EXPECT_EQ(decode(c.typed, c.bytes), c.keys);
  }
}

}  // namespace
}  // namespace mokuji
