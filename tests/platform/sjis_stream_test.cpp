// The Shift-JIS output translation. Expected bytes come from Python's cp932, utf-8 and euc_jp
// codecs, written here as literals.
#include "platform/sjis_stream.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

namespace mokuji {
namespace {

class StringSink final : public ByteSink {
 public:
  void put(const std::uint8_t* bytes, std::size_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string text;
};

struct TranslationCase {
  const char* what;
  Encoding encoding;
  OutputKind kind;
  std::vector<std::string> writes;  // one write call each
  std::string expected;
};

std::string translate(Encoding encoding, OutputKind kind, const std::vector<std::string>& writes) {
  auto stream = std::make_unique<SjisOutputStream>();
  std::string error;
  EXPECT_TRUE(stream->setUp(encoding, error)) << error;
  StringSink sink;
  for (const std::string& piece : writes) {
    stream->write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), kind, sink);
  }
  stream->endCharacter(sink);
  return sink.text;
}

constexpr Encoding kUtf8 = Encoding::Utf8;
constexpr Encoding kEuc = Encoding::EucJp;
constexpr Encoding kSjis = Encoding::ShiftJis;
constexpr OutputKind kData = OutputKind::Data;
constexpr OutputKind kMessage = OutputKind::Message;

TEST(SjisOutputStream, TranslatesKeepingColumnsAndSafety) {
  const TranslationCase cases[] = {
      {"ascii", kUtf8, kData, {"Abc 123,/"}, "Abc 123,/"},
      {"0x5C stays a backslash, 0x7E a tilde", kUtf8, kData, {"\\~"}, "\\~"},
      {"kanji", kUtf8, kData, {"\x8c\x9f\x8d\xf5"}, "\xe6\xa4\x9c\xe7\xb4\xa2"},
      {"half-width katakana", kUtf8, kData, {"\xb1\xb6"}, "\xef\xbd\xb1\xef\xbd\xb6"},
      {"lead byte and trail byte in two writes", kUtf8, kData, {"\x82", "\xa0"}, "\xe3\x81\x82"},
      {"copy of ! is the full-width !", kUtf8, kData, {"\x85\x40"}, "\xef\xbc\x81"},
      {"copy of A is the full-width A", kUtf8, kData, {"\x85\x60"}, "\xef\xbc\xa1"},
      {"after the skipped 0x857F the copy of `", kUtf8, kData, {"\x85\x80"}, "\xef\xbd\x80"},
      {"copy of ~ is the full-width tilde", kUtf8, kData, {"\x85\x9e"}, "\xef\xbd\x9e"},
      {"copy of the half-width full stop", kUtf8, kData, {"\x85\x9f"}, "\xe3\x80\x82"},
      {"copy of half-width a is full-width a", kUtf8, kData, {"\x85\xaf"}, "\xe3\x82\xa2"},
      {"copy of the half-width semi-voiced mark", kUtf8, kData, {"\x85\xdd"}, "\xe3\x82\x9c"},
      {"past the copies: geta", kUtf8, kData, {"\x85\xde"}, "\xe3\x80\x93"},
      {"unassigned code: geta", kUtf8, kData, {"\x81\xad"}, "\xe3\x80\x93"},
      {"user-defined area: geta", kUtf8, kData, {"\xf0\x40"}, "\xe3\x80\x93"},
      {"lead 0x80 and 0xFD are two columns of geta",
       kUtf8,
       kData,
       {"\x80\x40\xfd\xfc"},
       "\xe3\x80\x93\xe3\x80\x93"},
      {"0xA0 alone is one column", kUtf8, kData, {"\xa0"}, "?"},
      {"lead byte then CR", kUtf8, kData, {"\x82\r\n"}, "?\r\n"},
      {"lead byte then CR, split", kUtf8, kData, {"\x82", "\r"}, "?\r"},
      {"lead byte then a space", kUtf8, kData, {"\x82 A"}, "? A"},
      {"lead byte then 0x7F, which is no trail", kUtf8, kData, {"\x82\x7f"}, "??"},
      {"a lead byte can be a trail byte", kUtf8, kData, {"\x82\x82\xa0"}, "\xef\xbd\x82?"},
      {"lone lead byte at the end", kUtf8, kData, {"A\x82"}, "A?"},
      {"data: CR, LF and BEL act", kUtf8, kData, {"\r\n\a"}, "\r\n\a"},
      {"data: other control bytes are stand-ins",
       kUtf8,
       kData,
       {"\x1b[2J\x01\t\b\x7f\x0c"},
       "?[2J?????"},
      {"messages keep their sequences",
       kUtf8,
       kMessage,
       {"\x1b[8;24H\x83\x41\x1b[K"},
       "\x1b[8;24H\xe3\x82\xa2\x1b[K"},
      {"euc-jp: kanji, half-width kana, geta",
       kEuc,
       kData,
       {"\x8c\x9f\x8d\xf5\xb1\x81\xad"},
       "\xb8\xa1\xba\xf7\x8e\xb1\xa2\xae"},
      {"euc-jp: copies of A and of half-width a",
       kEuc,
       kData,
       {"\x85\x60\x85\xaf"},
       "\xa3\xc1\xa5\xa2"},
      {"euc-jp: backslash", kEuc, kData, {"\\"}, "\\"},
      {"shift_jis passes CP932 characters through",
       kSjis,
       kData,
       {"\x8c\x9f\xb1\x81\xac\\"},
       "\x8c\x9f\xb1\x81\xac\\"},
      // As on the other encodings: a copy as what it copies (Ａ), no character as the geta mark
      // (lead 0x80 and 0xFD-0xFF, the user-defined area, unassigned codes), 0xA0 as '?'.
      {"shift_jis: a copy is its full-width form", kSjis, kData, {"\x85\x60"}, "\x82\x60"},
      {"shift_jis: codes without a character are geta marks",
       kSjis,
       kData,
       {"\x80\x40\xfd\x40\xfe\xfc\xff\x80\xf0\x40\xf9\xfc\x81\xad\x85\xde"},
       "\x81\xac\x81\xac\x81\xac\x81\xac\x81\xac\x81\xac\x81\xac\x81\xac"},
      {"shift_jis: stray bytes are one column", kSjis, kData, {"\xa0\x82 \x81\x7f"}, "??\x20??"},
      {"shift_jis: the IBM extensions are characters",
       kSjis,
       kData,
       {"\xfa\x40\xed\x40"},
       "\xfa\x40\xed\x40"},
      {"shift_jis still makes data safe", kSjis, kData, {"\x1b[2J\x01\r\n\a"}, "?[2J?\r\n\a"},
      {"shift_jis: lead byte then CR", kSjis, kData, {"\x82", "\r"}, "?\r"},
      {"shift_jis: messages pass", kSjis, kMessage, {"\x1b[2J\x83", "\x41"}, "\x1b[2J\x83\x41"},
  };
  for (const TranslationCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(translate(c.encoding, c.kind, c.writes), c.expected);
  }
}

// One rule for every encoding: for every byte and every two-byte code, the Shift-JIS output shows
// the geta mark or the one-column stand-in exactly where the UTF-8 output does, and otherwise the
// code itself (or, for a copy, a code of the same width).
TEST(SjisOutputStream, EveryCodeIsAStandInAlikeInEveryEncoding) {
  auto sjis = std::make_unique<SjisOutputStream>();
  auto utf8 = std::make_unique<SjisOutputStream>();
  std::string error;
  ASSERT_TRUE(sjis->setUp(Encoding::ShiftJis, error)) << error;
  ASSERT_TRUE(utf8->setUp(Encoding::Utf8, error)) << error;
  auto show = [](SjisOutputStream& stream, const std::string& bytes) {
    StringSink sink;
    stream.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                 OutputKind::Data, sink);
    stream.endCharacter(sink);
    return sink.text;
  };
  int getas = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string inSjis = show(*sjis, code);
      const std::string inUtf8 = show(*utf8, code);
      SCOPED_TRACE(::testing::PrintToString(code));
      ASSERT_EQ(inSjis.size(), 2u);
      const bool geta = inSjis == "\x81\xac";
      EXPECT_EQ(inUtf8 == "\xe3\x80\x93", geta);
      if (lead != 0x85 && !geta) {
        EXPECT_EQ(inSjis, code);
      }
      if (lead == 0x80 || lead >= 0xFD || (lead >= 0xF0 && lead <= 0xF9)) {
        EXPECT_TRUE(geta);
      }
      getas += geta ? 1 : 0;
    }
  }
  EXPECT_GT(getas, 64 * 188 / 4);  // a good part of the codes are no characters
  for (unsigned b = 0x20; b <= 0xDF; ++b) {
    if (b >= 0x7F && b <= 0x9F) continue;  // DEL, and lead bytes
    const std::string single(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    EXPECT_EQ(show(*sjis, single) == "?", show(*utf8, single) == "?");
    EXPECT_EQ(show(*sjis, single), b == 0xA0 ? "?" : single);
  }
}

// The UTF-8 of every two-byte code that is shown as itself is what iconv makes of that code
// alone: the table built a row at a time gives each code its own character.
TEST(SjisOutputStream, Utf8OfEveryCodeIsIconvsOfThatCode) {
  auto utf8 = std::make_unique<SjisOutputStream>();
  std::string error;
  ASSERT_TRUE(utf8->setUp(Encoding::Utf8, error)) << error;
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    // Copies and the user-defined area are shown as other codes by the rule.
    if ((lead >= 0xA0 && lead <= 0xDF) || lead == 0x85 || (lead >= 0xF0 && lead <= 0xF9)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8];
      char* in = code;
      std::size_t inLeft = 2;
      char* outPtr = out;
      std::size_t outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) continue;
      StringSink sink;
      utf8->write(reinterpret_cast<const std::uint8_t*>(code), 2, OutputKind::Data, sink);
      EXPECT_EQ(sink.text, std::string(out, sizeof out - outLeft))
          << ::testing::PrintToString(std::string(code, 2));
      ++compared;
    }
  }
  iconv_close(cd);
  EXPECT_GT(compared, 7000);
}

// A lead byte written as data and a trail written as a message still make one character; the
// kind only decides control bytes.
TEST(SjisOutputStream, KindOnlyDecidesControlBytes) {
  auto stream = std::make_unique<SjisOutputStream>();
  std::string error;
  ASSERT_TRUE(stream->setUp(Encoding::Utf8, error));
  StringSink sink;
  const std::uint8_t lead = 0x82;
  const std::uint8_t trailAndEsc[] = {0xa0, 0x1b};
  stream->write(&lead, 1, OutputKind::Data, sink);
  stream->write(trailAndEsc, 2, OutputKind::Message, sink);
  stream->write(trailAndEsc + 1, 1, OutputKind::Data, sink);
  EXPECT_EQ(sink.text, "\xe3\x81\x82\x1b?");
}

}  // namespace
}  // namespace mokuji

namespace mokuji {
namespace {

constexpr OutputKind kUtf8Data = OutputKind::Utf8Data;

// The text of a UTF-8 index: as it is on UTF-8, as its CP932 characters elsewhere.
TEST(SjisOutputStream, TranslatesUtf8Data) {
  const TranslationCase cases[] = {
      {"UTF-8 as the file has it", kUtf8, kUtf8Data, {"波〜浪～"}, "波〜浪～"},
      {"Shift-JIS: 〜 and ～ are both 0x8160", kSjis, kUtf8Data, {"〜～"}, "\x81\x60\x81\x60"},
      {"EUC-JP: 〜", kEuc, kUtf8Data, {"〜"}, "\xa1\xc1"},
      {"a character in several writes", kUtf8, kUtf8Data, {"\xe6", "\xa4", "\x9c"}, "検"},
      {"and to Shift-JIS", kSjis, kUtf8Data, {"\xe6", "\xa4\x9c"}, "\x8c\x9f"},
      {"half-width katakana", kSjis, kUtf8Data, {"ｱ"}, "\xb1"},
      {"a character CP932 cannot hold, on UTF-8", kUtf8, kUtf8Data, {"𠮷鷗😀"}, "𠮷鷗😀"},
      {"two columns of it are the geta mark",
       kSjis,
       kUtf8Data,
       {"𠮷鷗😀"},
       "\x81\xac\x81\xac\x81\xac"},
      {"and in EUC-JP", kEuc, kUtf8Data, {"𠮷"}, "\xa2\xae"},
      {"one column of it is '?'", kSjis, kUtf8Data, {"é"}, "?"},
      {"no column of it is nothing", kSjis, kUtf8Data, {"e\xcc\x81"}, "e"},
      {"but stays on UTF-8", kUtf8, kUtf8Data, {"e\xcc\x81"}, "e\xcc\x81"},
      {"each bad byte is '?', and the byte that broke off starts afresh",
       kUtf8,
       kUtf8Data,
       {"\xe3\x81"
        "A\x80\xff"},
       "??A??"},
      {"a sequence cut off at the end", kUtf8, kUtf8Data, {"A\xe3\x81"}, "A??"},
      {"control bytes as in Shift-JIS data",
       kUtf8,
       kUtf8Data,
       {"\x1b[2J\r\n\a\x7f"},
       "?[2J\r\n\a?"},
      {"C1 controls and reordering are stand-ins",
       kUtf8,
       kUtf8Data,
       {"\xc2\x9b\xe2\x80\xae"},
       "??"},
      {"private use is the geta mark", kUtf8, kUtf8Data, {"\xee\x80\x80"}, "〓"},
      {"the user-defined area too, in Shift-JIS", kSjis, kUtf8Data, {"\xee\x80\x80"}, "\x81\xac"},
      {"¥ on UTF-8 as itself, elsewhere as 0x5C", kSjis, kUtf8Data, {"¥"}, "\\"},
  };
  for (const TranslationCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(translate(c.encoding, c.kind, c.writes), c.expected);
  }
}

// A character of one kind waiting for its rest ends where text of the other kind begins.
TEST(SjisOutputStream, KindsDoNotJoinHalfCharacters) {
  auto stream = std::make_unique<SjisOutputStream>();
  std::string error;
  ASSERT_TRUE(stream->setUp(Encoding::Utf8, error)) << error;
  StringSink sink;
  auto write = [&](const std::string& bytes, OutputKind kind) {
    stream->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kind, sink);
  };
  write("\xe3\x81", kUtf8Data);
  write("\x82", kData);  // a Shift-JIS lead byte, not the rest of あ
  write("\xa0", kData);
  write("\x82", kData);
  write("\x82", kUtf8Data);
  stream->endCharacter(sink);
  EXPECT_EQ(sink.text, "??あ??");
}

}  // namespace
}  // namespace mokuji
