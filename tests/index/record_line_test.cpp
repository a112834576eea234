// The splitter's view of a record's end: the last field's lone lead byte, found from the field's
// end, against the walk from its start over random bytes; and the line a writer of the line alone
// takes, against the split's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "index/record.hpp"
#include "text/index_text.hpp"

namespace mokuji {
namespace {

const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The walk from the start, character by character.
const std::uint8_t* walkedLast(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* last = p;
  for (const std::uint8_t* q = p; q < end; q += shiftJisText().characterLength(q, end)) last = q;
  return last;
}

TEST(RecordEnd, LastCharacterAndLoneLeadAsTheWalkFromTheStart) {
  const struct {
    const char* what;
    std::string field;
    bool loneLead;
  } cases[] = {
      {"ASCII", "abc", false},
      {"a kanji whose trail is a lead byte's value", "\x8e\x9a", false},
      {"two kanji of lead-valued bytes", "\x8e\x9a\x8e\x9a", false},
      {"a lone lead byte after ASCII", "a\x82", true},
      {"a lone lead byte after a kanji", "\x8e\x9a\x82", true},
      {"a lone lead byte alone", "\x82", true},
      {"a kanji whose trail is ASCII", "\x83\x5c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = "\n1985,5," + c.field + "\r";
    const RecordFields split =
        splitRecord(shiftJisText(), RecordView{bytesOf(record), record.size()});
    ASSERT_EQ(split.count, 3u);
    EXPECT_EQ(split.fields[2].loneLead, c.loneLead);
  }
  std::mt19937 random(77);
  for (int round = 0; round < 20000; ++round) {
    std::string text(1 + random() % 12, ' ');
    for (char& b : text) {
      const unsigned kind = random() % 3;
      b = static_cast<char>(kind == 0 ? 0x81 + random() % 0x1F
                                      : (kind == 1 ? 0x40 + random() % 0x40 : random()));
    }
    const std::uint8_t* p = bytesOf(text);
    ASSERT_EQ(shiftJisText().lastCharacter(p, p + text.size()), walkedLast(p, p + text.size()))
        << ::testing::PrintToString(text);
  }
}

TEST(RecordEnd, TheLineAloneIsTheSplitsLine) {
  for (const std::string record :
       {"\nabc,def\r", "abc\r", "\n\r", "\r", "", "\nno line end", "\n\n\r", "a\rb\r"}) {
    SCOPED_TRACE(::testing::PrintToString(record));
    const RecordView view{bytesOf(record), record.size()};
    const RecordFields split = splitRecord(shiftJisText(), view);
    const RecordView line = recordLine(view);
    EXPECT_EQ(line.bytes, split.line().bytes);
    EXPECT_EQ(line.length, split.line().length);
  }
}

}  // namespace
}  // namespace mokuji
