// The evaluation of a search's keywords against an evaluation of their written-out meaning over
// generated records (query_model.hpp): the fields, the numbers and ranges, NOT and OR, each
// keyword in either mode, over one run of records, over many short runs (as the scan's windows
// give them) and record by record.
#include "search/query_filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/record.hpp"
#include "match/allocation_counter.hpp"
#include "search/query_marks.hpp"
#include "search/query_model.hpp"
#include "text/index_text.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::generatedRecords;
using test::modelHits;
using test::modeOf;
using test::querySearches;
using test::Search;
using test::sjis;
using test::TestRecord;

// ---------------------------------------------------------------------------------------------
// The program's evaluation

bool parseSearch(const Search& search, int modes, Query& query) {
  // Emptying the query first puts the keywords in it in the search's own order, and k then picks
  // each one's mode: with modes 2, keywords 0, 2 and 4 are folded and 1, 3 and 5 exact.
  query.clear();
  for (std::size_t k = 0; k < search.keywords.size(); ++k) {
    const std::string typed = sjis(search.keywords[k]);
    QueryKeyword keyword;
    if (parseKeyword(bytesOf(typed), typed.size(), modeOf(modes, k), search.syntax, keyword) !=
        KeywordParse::Ok) {
      ADD_FAILURE() << search.keywords[k] << " does not parse";
      return false;
    }
    // A full query refuses the keyword. Nothing is reported here, so callers must test the result,
    // as the ASSERT_TRUE around each call does.
    if (!query.add(keyword)) return false;
  }
  return true;
}

// The hits of the filter over [begin, end), as record numbers.
void collect(const QueryFilter& filter, const std::uint8_t* begin, const std::uint8_t* end,
             const std::map<const std::uint8_t*, std::size_t>& numbers,
             std::vector<std::size_t>& hits) {
  // p stands at a record's start on each turn, and a null hit means that no record from p on
  // matches.
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* hit = filter.findMatchingRecord(p, end);
    if (hit == nullptr) return;
    // The map holds only the addresses where records start, and a record after the first starts at
    // its LF. A hit one byte later, at the year, would therefore not be found.
    const auto number = numbers.find(hit);
    if (number == numbers.end()) {
      ADD_FAILURE() << "a hit that is no record start";
      return;
    }
    hits.push_back(number->second);
    // The search resumes behind the hit's CR, so a record is reported once at most. Callers must
    // end the range just after a CR: memchr then finds one for each hit.
    p = static_cast<const std::uint8_t*>(std::memchr(hit, kCR, end - hit)) + 1;
  }
}

class QueryFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The string has to exist first, as generatedRecords fills it with the records' bytes joined
    // end to end. The tests share both objects and only read them.
    file_ = new std::string;
    records_ = new std::vector<TestRecord>(generatedRecords(*file_));
  }
  static void TearDownTestSuite() {
    delete records_;
    delete file_;
  }

  // Every way of asking the filter gives the model's hits.
  void check(const Search& search, int modes, std::size_t& found) {
    // The count goes out through a parameter because ASSERT_TRUE can return only from a void
    // function. It is the model's count, set before the filter is asked anything.
    const std::vector<std::size_t> expected = modelHits(search, modes, *records_);
    found = expected.size();
    auto query = std::make_unique<Query>();
    ASSERT_TRUE(parseSearch(search, modes, *query));
    const std::uint8_t* const begin = bytesOf(*file_);
    const std::uint8_t* const end = begin + file_->size();
    // Adding up the record lengths gives each start, since the file is exactly the records' bytes
    // in order. If record 0 has 40 bytes, record 1 is entered at offset 40.
    std::map<const std::uint8_t*, std::size_t> numbers;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < records_->size(); ++i) {
      numbers[begin + offset] = i;
      offset += (*records_)[i].bytes.size();
    }

    auto filter = std::make_unique<QueryFilter>();
    filter->set(*query);
    std::vector<std::size_t> whole;
    collect(*filter, begin, end, numbers, whole);
    EXPECT_EQ(whole, expected) << "one run";

    // Short runs cut at record ends, the first of them deciding the order.
    filter->set(*query);
    std::vector<std::size_t> runs;
    const std::uint8_t* run = begin;
    while (run < end) {
      // A run takes 3000 bytes and then grows to the next CR, so it never splits a record. With
      // the next CR at offset 3041 the cut is at 3042, the following record's LF.
      const std::uint8_t* cut = std::min(run + 3000, end);
      while (cut < end && cut[-1] != kCR) ++cut;
      // The hits of successive runs go into one vector, in file order, so they compare directly
      // with the model's ascending record numbers.
      collect(*filter, run, cut, numbers, runs);
      run = cut;
    }
    EXPECT_EQ(runs, expected) << "short runs";

    // The filter is not set again here, so the single records are judged in whatever state the
    // short runs left it.
    std::vector<std::size_t> single;
    offset = 0;
    for (std::size_t i = 0; i < records_->size(); ++i) {
      const std::string& bytes = (*records_)[i].bytes;
      if (filter->matchRecord(begin + offset, bytes.size())) single.push_back(i);
      offset += bytes.size();
    }
    EXPECT_EQ(single, expected) << "record by record";
  }

  static std::string* file_;
  static std::vector<TestRecord>* records_;
};

std::string* QueryFilterTest::file_ = nullptr;
std::vector<TestRecord>* QueryFilterTest::records_ = nullptr;

TEST_F(QueryFilterTest, FindsWhatTheMeaningOfTheKeywordsSelects) {
  std::map<std::string, std::size_t> counts;
  for (const Search& search : querySearches()) {
    // Mode set 0 folds every keyword, 1 takes each exactly, and 2 alternates, beginning with
    // folded.
    for (int modes = 0; modes < 3; ++modes) {
      SCOPED_TRACE(std::string(search.name) + " (modes " + std::to_string(modes) + ")");
      std::size_t found = 0;
      check(search, modes, found);
      // Only the all-folded counts are kept, so the comparisons below weigh searches made in the
      // same mode.
      if (modes == 0) counts[search.name] = found;
    }
  }
  // The table is only worth as much as its searches find: a field finds fewer than anywhere, and
  // the searches that stand for a feature find something.
  EXPECT_LT(counts["the kind only"], counts["anywhere"]);
  // A plain 12 is text and is also found inside 112, while the field's number must equal 12.
  EXPECT_LT(counts["the first page's number"], counts["a number anywhere"]);
  EXPECT_LT(counts["OR in a field"], counts["OR anywhere"]);
  // The example adds a year range and a NOT to the same author, and further keywords can only
  // narrow a search.
  EXPECT_LT(counts["the issue's example"], counts["an author"]);
  for (const char* some : {"the kind only",
                           "the first page's number",
                           "an author",
                           "a range",
                           "open downwards",
                           "the year 87",
                           "one year",
                           "text in the year",
                           "a number and text",
                           "pages from 10",
                           "page ranges",
                           "the issue is text",
                           "summary",
                           "a NOT alone",
                           "the issue's example",
                           "NOT of a range",
                           "OR of numbers",
                           "OR of text and a number",
                           "an unknown name is text",
                           "an unknown name in a field",
                           "six keywords with a NOT and an OR",
                           "literal: a field name is text",
                           "literal: a bar is text",
                           "literal: a bang is text"}) {
    // A name that is not in the table reads as 0 here and fails too, so the list must follow any
    // renaming there.
    EXPECT_GT(counts[some], 0u) << some;
  }
  // The keyword is accepted by the parser, but no year is both at least 1990 and at most 1985.
  EXPECT_EQ(counts["a range upside down"], 0u);
}

// A search allocates nothing: the dialogue sets up its storage once, at start.
TEST_F(QueryFilterTest, AllocatesNothing) {
  const Search search{"six",
                      {"コンピュータ", "!ゲーム", "題:データ|プログラム", "年:1990-",
                       "page:1-9|100-", "!筆者:編集部"}};
  // The objects are made before the counter is read, because make_unique allocates.
  auto query = std::make_unique<Query>();
  ASSERT_TRUE(parseSearch(search, 2, *query));
  auto filter = std::make_unique<QueryFilter>();
  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  const std::uint8_t* const begin = bytesOf(*file_);
  const std::uint8_t* const end = begin + file_->size();
  // From here to the second reading nothing in the test itself may allocate. That is why hits is a
  // plain counter and not a vector as in collect.
  const std::size_t before = test::allocationCount();
  filter->set(*query);
  setMarkerQuery(*query, *marker);
  std::size_t hits = 0;
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* hit = filter->findMatchingRecord(p, end);
    if (hit == nullptr) break;
    const auto* next = static_cast<const std::uint8_t*>(std::memchr(hit, kCR, end - hit)) + 1;
    // matchRecord's bool adds 0 or 1, so hits counts the found records that it confirms.
    hits += filter->matchRecord(hit, static_cast<std::size_t>(next - hit));
    markRecord(*marker, hit, static_cast<std::size_t>(next - hit), *marks);
    p = next;
  }
  EXPECT_EQ(test::allocationCount(), before);
  // Without a hit the loop would end before matchRecord and markRecord ran, and the unchanged
  // counter would say nothing about them.
  EXPECT_GT(hits, 0u);
}

}  // namespace
}  // namespace mokuji
