// Reading a record's fields without the splitter's whole walk, held to the splitter: the fields
// found one at a time, and the year read straight from the record's bytes. Also the numbers of
// the number fields, as JSON and CSV show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/record.hpp"
#include "match/match_support.hpp"
#include "search/lazy_fields.hpp"
#include "search/record_numbers.hpp"
#include "text/index_text.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::sjis;

RecordFields split(const std::string& record) {
  return splitRecord(shiftJisText(), RecordView{bytesOf(record), record.size()});
}

TEST(RecordFields, TheNumbersOfTheNumberFields) {
  const struct {
    std::string record;  // Shift-JIS
    std::optional<std::uint64_t> year, firstPage, pages;
  } cases[] = {
      {sjis("\n1985,2月号,題,,特集,8,24,佐藤修\r"), 1985, 8, 24},
      {sjis("\n １９８６　,2月号,題,,特集,１２, 3 ,佐藤修,概要\r"), 1986, 12, 3},
      {sjis("\n1985年,2月号,題,,特集,8a,,佐藤修\r"), std::nullopt, std::nullopt, std::nullopt},
      {sjis("昭和60,3月号,題\r"), std::nullopt, std::nullopt, std::nullopt},  // no page fields
      {sjis("\n87,3月号,題,副,種,0,7\r"), 87, 0, 7},
      // A lead byte before the CR stays in the last field, which is then no number.
      {sjis("\n1990,1,t,s,k,5,6") + "\x82\r", 1990, 5, std::nullopt},
      {"\n\r", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string& record = c.record;
    SCOPED_TRACE(c.record);
    const RecordFields fields = split(record);
    EXPECT_EQ(yearNumber(fields), c.year);
    EXPECT_EQ(firstPageNumber(fields), c.firstPage);
    EXPECT_EQ(pagesNumber(fields), c.pages);
    EXPECT_EQ(fieldNumber(fields, kRecordFields), std::nullopt);
  }
}

// Random records of digits of both widths, spaces of both widths, commas, control bytes, lead
// bytes with and without a second half (one before a comma, which then cuts no field) and a few
// letters, each ending in CR, the first without the LF.
std::vector<std::string> randomRecords() {
  const std::vector<std::string> pieces = {
      "0",        "1",    "9",    "1",        "8",     " ",        " ",        ",",
      ",",        "\n",   "\t",   "\x01",     "a",     "\x82\x4f", "\x82\x58", "\x82\x50",
      "\x81\x40", "\x82", "\x88", "\x83\x7c", "\x88,", "\x82\x60"};
  std::mt19937 random(1987);
  std::vector<std::string> records;
  for (int i = 0; i < 20000; ++i) {
    std::string record = i > 0 ? "\n" : "";
    const std::size_t n = random() % 14;
    for (std::size_t k = 0; k < n; ++k) record += pieces[random() % pieces.size()];
    records.push_back(record + "\r");
  }
  return records;
}

// Also for records cut short of their CR, as a record read from a file that shrank may be.
TEST(RecordFields, TheYearReadStraightFromTheRecordIsTheFirstFieldsNumber) {
  std::size_t valid = 0;
  test::GuardedBytes guarded(4096);
  for (std::string record : randomRecords()) {
    for (bool cut : {false, true}) {
      if (cut) record.pop_back();
      SCOPED_TRACE(::testing::PrintToString(record));
      guarded.place(record, test::GuardedBytes::Against::End);
      const FieldNumber fast = yearNumberAt(guarded.data(), guarded.end());
      const std::optional<std::uint64_t> fromFields = yearNumber(split(record));
      ASSERT_EQ(fast.valid, fromFields.has_value());
      if (!fast.valid) continue;
      ++valid;
      EXPECT_EQ(fast.value, *fromFields);
      EXPECT_LE(fast.stop, guarded.end() - (cut ? 0 : 1));
    }
  }
  EXPECT_GT(valid, 1000u);
}

TEST(RecordFields, FieldsFoundOneAtATimeAreTheSplittersFields) {
  LazyFields lazy;
  for (std::string record : randomRecords()) {
    for (bool cut : {false, true}) {
      if (cut) record.pop_back();
      SCOPED_TRACE(::testing::PrintToString(record));
      const RecordFields fields = split(record);
      lazy.reset(shiftJisText(), RecordView{bytesOf(record), record.size()});
      EXPECT_EQ(lazy.length(), fields.length);
      // Asked in an order that is not the fields' own, and some twice.
      for (std::size_t i : {3u, 0u, 8u, 1u, 9u, 2u, 4u, 5u, 6u, 7u, 3u}) {
        RecordView view;
        ASSERT_EQ(lazy.field(i, view), fields.has(i)) << i;
        if (!fields.has(i)) continue;
        EXPECT_EQ(view.bytes, fields.field(i).bytes) << i;
        EXPECT_EQ(view.length, fields.field(i).length) << i;
      }
    }
  }
}

}  // namespace
}  // namespace mokuji
