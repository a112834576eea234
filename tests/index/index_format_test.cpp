// How a file's first windows settle its line end and its encoding.
#include "index/index_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/limits.hpp"

namespace mokuji {
namespace {

// What a format reports once its windows have been observed, in the order in which observe() fills
// it and the case table spells it out.
struct Settled {
  // False does not leave encoding without a value: the cases with only ASCII, or with no bytes,
  // expect false together with UTF-8.
  bool settled;
  IndexEncoding encoding;
  // The byte that closes a line: CR for CR LF files, LF where LF stands alone. The cases without
  // any line end expect LF, unless the file is binary.
  std::uint8_t lineEnd;
  // Length in bytes, 3 for the UTF-8 mark, and 0 when the mark is taken as text because Shift-JIS
  // was asked for.
  std::size_t bom;
  bool binary;
};

// Observes the windows in turn, each from the offset after the one before, the last through the
// end of the file.
Settled observe(IndexEncodingChoice choice, const std::vector<std::string>& windows) {
  // One format sees all the windows of a case, so what an early window settled is still there when
  // a later one arrives.
  IndexFormat format(choice);
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const std::string& w = windows[i];
    // An empty file is one window of size 0 that is also the last, so observe is still called
    // once, at offset 0.
    format.observe(reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), offset,
                   i + 1 == windows.size());
    offset += w.size();
  }
  return {format.encodingSettled(), format.encoding(), format.lineEnd(), format.bomLength(),
          format.binary()};
}

constexpr auto kAuto = IndexEncodingChoice::Auto;
constexpr auto kSjis = IndexEncoding::ShiftJis;
constexpr auto kUtf8 = IndexEncoding::Utf8;

TEST(IndexFormat, SettlesFromTheFirstWindowsThatTell) {
  using namespace std::string_literals;
  // With "\n" added, this window settles LF but no encoding; the next one, starting at offset
  // kWindowReadBytes + 1, then decides by its 0x94, which cannot begin a UTF-8 character.
  const std::string ascii(kWindowReadBytes, 'a');
  const std::string lines = "1990,a\r\n";
  const struct {
    const char* name;
    IndexEncodingChoice choice;
    // Strings with a NUL need the s suffix, or they would end at it. Literals are split after a
    // hex escape where the next character is a hex digit, which the escape would otherwise take
    // in.
    std::vector<std::string> windows;
    Settled expected;
  } cases[] = {
      {"UTF-8", kAuto, {"1990,波\r\n"}, {true, kUtf8, kCR, 0, false}},
      {"Shift-JIS", kAuto, {"1990,\x94\x67\r\n"}, {true, kSjis, kCR, 0, false}},
      {"LF alone", kAuto, {"1990,波\n"}, {true, kUtf8, kLF, 0, false}},
      {"a character cut off by the window's end counts for nothing",
       kAuto,
       {"1990,波\r\n\xe6\xb3"},
       {true, kUtf8, kCR, 0, false}},
      {"invalid UTF-8 in the first window is Shift-JIS",
       kAuto,
       {"1990,\xe3\x81"
        "a\r\n"},
       {true, kSjis, kCR, 0, false}},
      {"invalid UTF-8 after a UTF-8 first window stays UTF-8",
       kAuto,
       {"波\r\n",
        "\xe3\x81"
        "a\r\n"},
       {true, kUtf8, kCR, 0, false}},
      {"an ASCII first window settles nothing; the next one does",
       kAuto,
       {ascii + "\r\n", "波\r\n"},
       {true, kUtf8, kCR, 0, false}},
      {"and Shift-JIS after ASCII",
       kAuto,
       {ascii + "\n", "\x94\x67\n"},
       {true, kSjis, kLF, 0, false}},
      {"ASCII throughout: readable either way",
       kAuto,
       {lines, lines},
       {false, kUtf8, kCR, 0, false}},
      {"a byte order mark",
       kAuto,
       {"\xef\xbb\xbf"
        "1990,\x94\x67\n"},
       {true, kUtf8, kLF, 3, false}},
      {"only a byte order mark", kAuto, {"\xef\xbb\xbf"}, {true, kUtf8, kLF, 3, false}},
      {"an empty file", kAuto, {""}, {false, kUtf8, kLF, 0, false}},
      {"a first line longer than a window: the window with the line end decides",
       kAuto,
       {ascii, "b\r\n"},
       {false, kUtf8, kCR, 0, false}},
      {"a NUL byte makes it binary, read as Shift-JIS with CR",
       kAuto,
       {"a\nb\x00\n"s},
       {true, kSjis, kCR, 0, true}},
      {"a UTF-16 byte order mark too",
       kAuto,
       {"\xff\xfe"
        "a"},
       {true, kSjis, kCR, 0, true}},
      {"--index-encoding=shift_jis: a byte order mark is text",
       IndexEncodingChoice::ShiftJis,
       {"\xef\xbb\xbf"
        "a\r\n"},
       {true, kSjis, kCR, 0, false}},
      {"--index-encoding=utf-8: invalid UTF-8 is UTF-8's bad bytes",
       IndexEncodingChoice::Utf8,
       {"\x94\x67\n"},
       {true, kUtf8, kLF, 0, false}},
      {"--index-encoding=utf-8 on a binary file",
       IndexEncodingChoice::Utf8,
       {"a\x00\r\n"s},
       {true, kUtf8, kCR, 0, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settled got = observe(c.choice, c.windows);
    // Expectations rather than assertions, so that one wrong member does not hide the others or
    // the remaining cases.
    EXPECT_EQ(got.settled, c.expected.settled);
    EXPECT_EQ(got.encoding, c.expected.encoding);
    EXPECT_EQ(got.lineEnd, c.expected.lineEnd);
    EXPECT_EQ(got.bom, c.expected.bom);
    EXPECT_EQ(got.binary, c.expected.binary);
  }
}

}  // namespace
}  // namespace mokuji
