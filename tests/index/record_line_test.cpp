// The splitter's view of a record's end: the last field's lone lead byte, found from the field's
// end, against the walk from its start over random bytes; the line a writer of the line alone
// takes, against the split's; and the whole split, against a field-by-field walk, over random
// records at every alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "index/record.hpp"
#include "text/index_text.hpp"

namespace mokuji {
namespace {

// The result points into the string's own storage, so the string must outlive every view and split
// made from it.
const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The walk from the start, character by character.
const std::uint8_t* walkedLast(const std::uint8_t* p, const std::uint8_t* end) {
  // An empty range gives back p itself. Otherwise `last` moves to the start of each character in
  // turn: for 61 8E 9A it takes offsets 0 and 1, and the kanji's offset 1 is returned.
  const std::uint8_t* last = p;
  for (const std::uint8_t* q = p; q < end; q += shiftJisText().characterLength(q, end)) last = q;
  return last;
}

// Seen from the end, 9A alone looks like a lead byte; only the pairing of the bytes before it
// tells. 8E 9A 8E 9A pairs up as two kanji, while 8E 9A 82 leaves the 82 without a trail.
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
    // The field under test stands third and last, with the CR right after it, which must not pass
    // for the trail byte a lone lead lacks.
    const std::string record = "\n1985,5," + c.field + "\r";
    const RecordFields split =
        splitRecord(shiftJisText(), RecordView{bytesOf(record), record.size()});
    // Fatal, because fields[2] means nothing unless three fields were found.
    ASSERT_EQ(split.count, 3u);
    EXPECT_EQ(split.fields[2].loneLead, c.loneLead);
  }
  std::mt19937 random(77);
  for (int round = 0; round < 20000; ++round) {
    // At least one byte, since an empty text has no last character to compare.
    std::string text(1 + random() % 12, ' ');
    for (char& b : text) {
      // A third of the bytes are 81 to 9F, all lead bytes, a third are 40 to 7F, where trails
      // overlap ASCII, and the rest are arbitrary. Long runs of lead-valued bytes are therefore
      // common.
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
    // Addresses are compared, not text, so even an empty line must start at the same byte in both.
    EXPECT_EQ(line.bytes, split.line().bytes);
    EXPECT_EQ(line.length, split.line().length);
  }
}

// The split as a walk from field to field: each field's comma looked for from the field's start
// by the text's own findAscii.
RecordFields walkedSplit(const IndexText& text, RecordView record, std::uint8_t lineEnd) {
  RecordFields split;
  split.text = &text;
  split.bytes = record.bytes;
  const std::uint8_t* const begin = record.bytes;
  // An empty record is not searched, as its pointer need not be valid for memchr.
  const void* found = record.length == 0 ? nullptr : std::memchr(begin, lineEnd, record.length);
  const bool ended = found != nullptr;
  // The length counts the line end: "\nabc,def\r" gives length 9, lineBegin 1 and lineEnd 8.
  split.length = ended
                     ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - begin) + 1
                     : record.length;
  const std::uint8_t* const end = begin + split.length;
  const std::uint8_t* const textEnd = ended ? end - 1 : end;
  // A leading LF is left over from the CR LF before the record. When LF itself ends the lines,
  // that byte is the line end and is not skipped.
  split.lineBegin = record.length > 0 && begin[0] == kLF && lineEnd != kLF ? 1 : 0;
  if (begin + split.lineBegin > textEnd)
    split.lineBegin = static_cast<std::size_t>(textEnd - begin);
  split.lineEnd = static_cast<std::size_t>(textEnd - begin);
  // Fields start after all leading control bytes, not just the LF, so the first field can begin
  // beyond lineBegin: "\n\x01abc" has lineBegin 1 and its first field at 2.
  const std::uint8_t* p = begin;
  while (p < textEnd && *p < 0x20) ++p;
  // Reached only without a line end, when nothing but control bytes, or nothing at all, was there:
  // "\n" has no fields. "\n\r" stops one byte earlier, at the CR, and goes on to give one empty
  // field.
  if (p == end) return split;
  // Once the array is full the walk stops, and whatever follows the last comma taken belongs to no
  // field.
  while (split.count < kRecordFields) {
    Field& field = split.fields[split.count++];
    field.begin = static_cast<std::size_t>(p - begin);
    const std::uint8_t* comma = text.findAscii(p, textEnd, ',');
    if (comma < textEnd) {
      field.end = static_cast<std::size_t>(comma - begin);
      field.endsWith = FieldEnd::Comma;
      p = comma + 1;
      // A comma as the line's last byte leaves p at textEnd, so the next round adds an empty last
      // field if there is room.
      continue;
    }
    field.end = static_cast<std::size_t>(textEnd - begin);
    field.endsWith = ended ? FieldEnd::LineEnd : FieldEnd::Cut;
    // Only a last field with at least one byte is checked for a lone lead; an empty one, or one
    // ended by a comma, keeps the default.
    if (textEnd > p) {
      const std::uint8_t* last = text.lastCharacter(p, textEnd);
      field.loneLead = text.isPartial(last, text.characterLength(last, textEnd));
    }
    break;
  }
  return split;
}

TEST(RecordSplit, AsTheWalkFromFieldToFieldAtEveryAlignment) {
  // Pieces of Shift-JIS and UTF-8 records: commas, line ends of both kinds, other control
  // bytes, lead bytes alone and before a comma, kanji whose trail is a lead byte's value, and
  // runs long enough to cross the splitter's blocks.
  const std::vector<std::string> pieces = {
      ",",
      ",",
      ",",
      "\r",
      "\n",
      "\x01",
      "\t",
      "a",
      "1985",
      "\x82",
      "\x88,",
      "\x8e\x9a",
      "\x83\x83",
      "\x83\x5c",
      "\x81\x40",
      "\xe3\x82\xb7",
      "\xe3,",
      "\xb1",
      "abcdefghijklmnopqrstu",
      ",,,,,,,,,,,",
      "\x83\x56\x83\x93\x83\x5a\x83\x54\x83\x43\x83\x55\x81\x5b"};
  std::mt19937 random(1987);
  std::vector<std::uint8_t> room(512);
  for (int round = 0; round < 4000; ++round) {
    std::string record = random() % 2 == 0 ? "\n" : "";
    const unsigned count = random() % 40;
    for (unsigned k = 0; k < count; ++k) record += pieces[random() % pieces.size()];
    // A quarter of the records get no closing CR, so that fields ending in Cut are compared too,
    // unless a piece brought a CR of its own.
    if (random() % 4 != 0) record += "\r";
    for (std::size_t shift = 0; shift < 16; ++shift) {
      // The copy below has no bound of its own; this keeps the shifted record within the 512
      // bytes.
      ASSERT_LE(shift + record.size(), room.size());
      std::memcpy(room.data() + shift, record.data(), record.size());
      const RecordView view{room.data() + shift, record.size()};
      for (const IndexText* text : {&shiftJisText(), &utf8Text()}) {
        // The same bytes are split under both line ends. With LF, a record starting with "\n" ends
        // at once: length 1, lineBegin 0 and one empty field.
        for (const std::uint8_t lineEnd : {kCR, kLF}) {
          const RecordFields got = splitRecord(*text, view, lineEnd);
          const RecordFields want = walkedSplit(*text, view, lineEnd);
          const auto trace = ::testing::PrintToString(record) + " shift " + std::to_string(shift) +
                             (text == &utf8Text() ? " utf-8" : " sjis") +
                             (lineEnd == kLF ? " LF" : " CR");
          ASSERT_EQ(got.length, want.length) << trace;
          ASSERT_EQ(got.lineBegin, want.lineBegin) << trace;
          ASSERT_EQ(got.lineEnd, want.lineEnd) << trace;
          // The counts must agree before the loop, which indexes both field arrays by got.count.
          ASSERT_EQ(got.count, want.count) << trace;
          for (std::size_t i = 0; i < got.count; ++i) {
            EXPECT_EQ(got.fields[i].begin, want.fields[i].begin) << trace << " field " << i;
            EXPECT_EQ(got.fields[i].end, want.fields[i].end) << trace << " field " << i;
            EXPECT_EQ(got.fields[i].endsWith, want.fields[i].endsWith) << trace << " field " << i;
            EXPECT_EQ(got.fields[i].loneLead, want.fields[i].loneLead) << trace << " field " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace mokuji
