// The record screen, and the fields on screen and on paper: byte-exact against the fixed texts.
#include "present/record_screen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/browse.hpp"
#include "present/record_bytes.hpp"
#include "search/periodicals.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::inQuotes;
using test::keywordsOf;
using test::screenOf;
using test::str;

std::string times(std::size_t n, std::string_view piece) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += piece;
  return bytes;
}

using test::splitOf;

const std::string kIndent = str(msg::kContinuationIndent);
const std::string kCrLf = str(msg::kCrLf);
const std::string kPaperIndent = kCrLf + str(msg::kIndentSpaces);
const std::string kKanji = "\x88\x9f";  // a two-byte character

TEST(KeywordLine, WrapsAtSixtyColumnsTheSameOnScreenAndPaper) {
  const std::string k20a = times(20, "a"), k20b = times(20, "b"), k20c = times(20, "c");
  const std::string k17a = times(17, "a"), k17b = times(17, "b"), k17c = times(17, "c");
  const std::string k10kanji = times(10, kKanji);
  const struct {
    const char* name;
    std::vector<std::string> keywords;
    std::string line;
  } cases[] = {
      {"three of 20 bytes",
       {k20a, k20b, k20c},
       inQuotes(k20a) + inQuotes(k20b) + kIndent + inQuotes(k20c)},
      {"three of 17 bytes reach 60",
       {k17a, k17b, k17c},
       inQuotes(k17a) + inQuotes(k17b) + kIndent + inQuotes(k17c)},
      {"six of 20 bytes on three lines",
       {k20a, k20b, k20c, k20a, k20b, k10kanji},
       inQuotes(k20a) + inQuotes(k20b) + kIndent + inQuotes(k20c) + inQuotes(k20a) + kIndent +
           inQuotes(k20b) + inQuotes(k10kanji)},
      {"one byte", {"x"}, "\"x\" "},
      {"dollar signs are ordinary bytes", {"$", "a$b"}, "\"$\" \"a$b\" "},
  };
  for (const auto& c : cases) {
    const KeywordList keywords = keywordsOf(c.keywords);
    {
      ScriptedPlatform platform;
      Console console(platform);
      ScreenSink screen(console);
      writeKeywordLine(screen, keywords, shiftJisText());
      EXPECT_EQ(platform.screen(), c.line) << c.name;
      EXPECT_EQ(platform.printer(), "") << c.name;
    }
    {
      ScriptedPlatform platform;
      Console console(platform);
      PrinterSink printer(console);
      writeKeywordLine(printer, keywords, shiftJisText());
      EXPECT_TRUE(printer.allAccepted()) << c.name;
      EXPECT_EQ(platform.printer(), c.line) << c.name;
      EXPECT_EQ(platform.screen(), "") << c.name;
    }
  }
}

TEST(KeywordLine, ReportsAFailedPrinterWrite) {
  ScriptedPlatform platform;
  platform.setPrinterReady(false);
  Console console(platform);
  PrinterSink printer(console);
  writeKeywordLine(printer, keywordsOf({"x"}), shiftJisText());
  EXPECT_FALSE(printer.firstAccepted());
}

// The first field of `bytes`, on the screen (writeField) and on paper (printField).
TEST(Field, WrapsAtFiftyEightBytesOnScreenAndPaper) {
  const std::string a56 = times(56, "a"), a57 = times(57, "a"), a58 = times(58, "a");
  const struct {
    const char* name;
    std::string bytes;
    std::string screen;
    std::string paper;
    std::size_t end;  // where the next field begins, or the record's end
  } cases[] = {
      {"57 bytes", a57 + ",x", a57 + "\r\n", a57 + kCrLf, 58},
      {"58 bytes leave an empty indented line", a58 + ",x", a58 + kIndent + "\r\n",
       a58 + kPaperIndent + kCrLf, 59},
      {"59 bytes", a58 + "a,", a58 + kIndent + "a\r\n", a58 + kPaperIndent + "a" + kCrLf, 60},
      {"a two-byte character across the limit", a57 + kKanji + "bc,",
       a57 + kKanji + kIndent + "bc\r\n", a57 + kKanji + kPaperIndent + "bc" + kCrLf, 62},
      {"100-byte title", times(50, kKanji) + ",",
       times(29, kKanji) + kIndent + times(21, kKanji) + "\r\n",
       times(29, kKanji) + kPaperIndent + times(21, kKanji) + kCrLf, 101},
      {"130 bytes", times(130, "a") + ",", a58 + kIndent + a58 + kIndent + times(14, "a") + "\r\n",
       a58 + kPaperIndent + a58 + kPaperIndent + times(14, "a") + kCrLf, 131},
      {"56 bytes then the record's CR", a56 + "\r", a56 + "\r\n", a56 + kCrLf, 57},
      {"57 bytes then the record's CR: the screen counts the CR", a57 + "\r",
       a57 + "\r" + kIndent + "\n", a57 + kCrLf, 58},
      {"empty, at a comma", ",x", "\r\n", kCrLf, 1},
      {"empty, at the record's CR", "\r", "\r\n", kCrLf, 1},
      {"a dollar sign", "a$b,c", "a$b\r\n", "a$b" + kCrLf, 4},
      // The program takes the comma as the second half; no terminal or printer is sent that pair.
      {"a comma after a lead byte is its second half", "\x88,b,", "?,b\r\n", "?,b" + kCrLf, 4},
      {"a lone lead byte before the record's CR", "ab\x88\r", "ab?\r\n", "ab" + kCrLf, 4},
      {"a lone lead byte before the CR at the limit", a56 + "\x88\r", a56 + "?\r" + kIndent + "\n",
       a56 + kCrLf, 58},
      {"a lead byte as the last byte read", "ab\x88", "ab\r\n", "ab" + kCrLf, 3},
      {"the bytes read end inside the field", "ab", "ab\r\n", "ab" + kCrLf, 2},
      {"nothing left", "", "\r\n", kCrLf, 0},
  };
  for (const auto& c : cases) {
    const RecordFields record = splitOf(c.bytes);
    EXPECT_EQ(record.has(1) ? record.fields[1].begin : record.length, c.end) << c.name;
    {
      ScriptedPlatform platform;
      Console console(platform);
      writeField(console, shiftJisText(), record, 0);
      EXPECT_EQ(platform.screen(), c.screen) << c.name;
    }
    {
      ScriptedPlatform platform;
      Console console(platform);
      PrinterSink printer(console);
      printField(printer, shiftJisText(), record, 0);
      EXPECT_EQ(platform.printer(), c.paper) << c.name;
      EXPECT_EQ(platform.screen(), "") << c.name;
    }
  }
}

std::string shown(const KeywordList& keywords, bool showSummary, const std::string& bytes) {
  ScriptedPlatform platform;
  Console console(platform);
  showRecord(console, ShownRecord{shiftJisText(), splitOf(bytes), keywords, showSummary});
  return platform.screen();
}

const std::string kRecord = "\n1995,4,$100 a day,Sub,Kind,12,3,Author,Summary\r";

TEST(ShowRecord, ShowsTheSummaryOnlyForThePeriodicalsThatHaveOne) {
  const KeywordList keywords = keywordsOf({"$1"});
  const std::vector<std::string> eight = {"1995\r\n", "4\r\n",  "$100 a day\r\n", "Sub\r\n",
                                          "Kind\r\n", "12\r\n", "3\r\n",          "Author\r\n"};
  std::vector<std::string> nine = eight;
  nine.push_back("Summary\r\n");

  EXPECT_EQ(shown(keywords, periodical(4).showsSummary, kRecord), screenOf(inQuotes("$1"), nine));
  EXPECT_EQ(shown(keywords, periodical(2).showsSummary, kRecord), screenOf(inQuotes("$1"), eight));
}

TEST(ShowRecord, ALeadingLineFeedIsNotShown) {
  const KeywordList keywords = keywordsOf({"kw"});
  const std::string withoutLf = kRecord.substr(1);
  EXPECT_EQ(shown(keywords, true, withoutLf), shown(keywords, true, kRecord));
  EXPECT_EQ(shown(keywords, true, "\n\n\t" + withoutLf), shown(keywords, true, kRecord));
}

// Fields missing before the record's end are shown empty, and nothing after that end is ever
// shown: the views below also hold what an earlier read left behind.
TEST(ShowRecord, ShowsMissingFieldsEmptyAndNothingAfterTheRecordsEnd) {
  const std::string stale = "\nOLD,STALE,BYTES,1,2,3,4,5,6\r\n";
  const std::string empty = "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {"three fields",
       "\n1995,4,Title\r" + stale,
       {"1995\r\n", "4\r\n", "Title\r\n", empty, empty, empty, empty, empty, empty}},
      {"control bytes only",
       "\n\r" + stale,
       {empty, empty, empty, empty, empty, empty, empty, empty, empty}},
      {"control bytes only, no CR read",
       "\n\n\t",
       {empty, empty, empty, empty, empty, empty, empty, empty, empty}},
      {"the bytes read end in field 2",
       "\n1995,4",
       {"1995\r\n", "4\r\n", empty, empty, empty, empty, empty, empty, empty}},
      {"a lone lead byte before the CR",
       "\n1995,4\x88\r" + stale,
       {"1995\r\n", "4?\r\n", empty, empty, empty, empty, empty, empty, empty}},
  };
  const KeywordList keywords = keywordsOf({"kw"});
  for (const auto& c : cases) {
    EXPECT_EQ(shown(keywords, true, c.bytes), screenOf(inQuotes("kw"), c.fields)) << c.name;
  }
  EXPECT_EQ(shown(keywords, true, ""), screenOf(inQuotes("kw"), {empty, empty, empty, empty, empty,
                                                                 empty, empty, empty, empty}));
}

// Marks on the screen: SGR 7 and 27 around the marked characters, as messages that take no
// room on the 58-byte line; a mark crossing a wrap is closed before the line break and opened
// again after the indent; the field's line end closes it.
TEST(ShowRecord, MarksTakeNoRoomAndCloseAtEveryLineEnd) {
  const std::string on = "\x1b[7m", off = "\x1b[27m";
  const std::string before = times(56, "a");
  const struct {
    const char* name;
    std::string keyword;
    std::string field;
    std::string shown;
  } cases[] = {
      {"across a wrap", "xyzw", before + "xyzw,",
       before + on + "xy" + off + kIndent + on + "zw" + off + kCrLf},
      {"a two-byte character over the limit", kKanji + "q", times(57, "a") + kKanji + "q,",
       times(57, "a") + on + kKanji + off + kIndent + on + "q" + off + kCrLf},
      {"up to the record's CR", "end", "the end\r", "the " + on + "end" + off + "\r\n"},
      {"two runs", "ab", "ab ab,", on + "ab" + off + " " + on + "ab" + off + kCrLf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordFields record = splitOf(c.field);
    KeywordMarker marker;
    auto marks = std::make_unique<MatchMarks>();
    ASSERT_TRUE(marker.add(reinterpret_cast<const std::uint8_t*>(c.keyword.data()),
                           c.keyword.size(), MatchMode::Exact));
    marker.mark(record.bytes, record.length, *marks);
    ScriptedPlatform platform;
    Console console(platform);
    writeField(console, shiftJisText(), record, 0, marks.get());
    EXPECT_EQ(platform.screen(), c.shown);
    // Every byte of the marks is a message, every byte of the field data.
    for (std::size_t at = platform.screen().find("\x1b["); at != std::string::npos;
         at = platform.screen().find("\x1b[", at + 1)) {
      EXPECT_EQ(platform.screenKinds()[at], 'm');
    }
  }
}

// A line feed or a beep inside a field is shown and printed as the stand-in, also as the second
// half of a lone lead byte; the control bytes before the first field are still skipped and the
// record's CR still ends the field.
TEST(ShowRecord, LineFeedsAndBeepsInAFieldAreStandIns) {
  const std::string record = "\n\a1995,a\nb\a,\x83\n,x,x,x,x,end\r";
  // The lone lead byte before its stand-in trail is a stand-in of its own by the rule.
  const std::vector<std::string> fields = {"1995\r\n", "a?b?\r\n", "??\r\n", "x\r\n",
                                           "x\r\n",    "x\r\n",    "x\r\n",  "end\r\n"};
  const KeywordList keywords = keywordsOf({"a"});
  EXPECT_EQ(shown(keywords, false, record), screenOf(inQuotes("a"), fields));

  ScriptedPlatform platform;
  Console console(platform);
  PrinterSink printer(console);
  writePrintedRecord(printer, shiftJisText(), keywords, false, splitOf(record));
  EXPECT_EQ(platform.printer(), test::paperOf(inQuotes("a"), fields));
  EXPECT_EQ(platform.printer().find_first_of("\a"), std::string::npos);
}

}  // namespace
}  // namespace mokuji
