// The marks of a search in a record: text inside the named field only, a number's digits, each
// alternative, and nothing for a NOT.
#include "search/query_marks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/match_support.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::sjis;

std::string picture(const MatchMarks& marks, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += marks.marked(i) ? 'X' : '.';
  return out;
}

TEST(QueryMarks, TheNamedFieldOnlyTheDigitsAndNoNot) {
  // Fields: year, issue, title, subtitle, kind, first page, pages, author.
  const std::vector<std::string> fields = {"１９８７ ", "3月号", "林の研究と特集", "", "特集",
                                           "12",        "3",     "林 太郎"};
  std::string record = "\n";
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    starts.push_back(record.size());
    record += sjis(fields[i]);
  }
  record += '\r';
  // Where a piece of a field stands in the record.
  std::string expected(record.size(), '.');
  const auto marked = [&](std::size_t field, const std::string& piece) {
    const std::string bytes = sjis(piece);
    const std::size_t at = record.find(bytes, starts[field]);
    ASSERT_NE(at, std::string::npos) << piece;
    for (std::size_t i = 0; i < bytes.size(); ++i) expected[at + i] = 'X';
  };

  const std::vector<std::string> keywords = {"筆者:林",      "年:1985-1990", "!種類:特集",
                                             "題:研究|特集", "頁:13",        "月号|!"};
  auto query = std::make_unique<Query>();
  for (const std::string& typed : keywords) {
    const std::string bytes = sjis(typed);
    QueryKeyword keyword;
    ASSERT_EQ(parseKeyword(bytesOf(bytes), bytes.size(), MatchMode::Folded, KeywordSyntax::Query,
                           keyword),
              KeywordParse::Ok)
        << typed;
    ASSERT_TRUE(query->add(keyword));
  }
  marked(7, "林");        // the author's, not the title's
  marked(0, "１９８７");  // the digits, not the space after them
  marked(2, "研究");      // the title's alternatives; 特集 of the kind is the NOT's
  marked(2, "特集");
  marked(1, "月号");  // anywhere; "!" is found nowhere
  // 頁:13 is a number the first page is not.

  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  setMarkerQuery(*query, *marker);
  markRecord(*marker, bytesOf(record), record.size(), *marks);
  EXPECT_EQ(picture(*marks, record.size()), expected);
}

}  // namespace
}  // namespace mokuji
