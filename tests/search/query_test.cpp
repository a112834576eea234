// Reading keywords: the field names, NOT, the alternatives, numbers and ranges, and what is
// refused (empty parts, too much text).
#include "search/query.hpp"

#include <gtest/gtest.h>

#include <string>

#include "match/match_support.hpp"
#include "search/query_cases.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::sjis;

KeywordParse parse(const std::string& shiftJis, KeywordSyntax syntax, QueryKeyword& keyword,
                   MatchMode mode = MatchMode::Folded) {
  // The length is passed along with the bytes, so the keyword's end does not depend on a
  // terminator.
  return parseKeyword(bytesOf(shiftJis), shiftJis.size(), mode, syntax, keyword);
}

TEST(ParseKeyword, ReadsEachKeywordAsItsMeaning) {
  for (const test::ModelKeyword& model : test::modelKeywords()) {
    SCOPED_TRACE(model.typed + (model.syntax == KeywordSyntax::Literal ? " (literal)" : ""));
    const std::string typed = sjis(model.typed);
    QueryKeyword keyword;
    ASSERT_EQ(parse(typed, model.syntax, keyword), KeywordParse::Ok);
    // The keyword keeps what was typed byte for byte, with its field name, NOT mark and bars, next
    // to the parts read from it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyword.typed), keyword.typedLength),
              typed);
    EXPECT_EQ(keyword.negated, model.negated);
    EXPECT_EQ(keyword.field, model.field);
    // This must stop the test on a difference, as the loop below indexes the keyword's
    // alternatives by the model's count.
    ASSERT_EQ(keyword.alternativeCount, model.alternatives.size());
    for (std::size_t i = 0; i < model.alternatives.size(); ++i) {
      const QueryAlternative& a = keyword.alternatives[i];
      const test::ModelAlternative& m = model.alternatives[i];
      // The text is compared for numbers as well: an alternative read as a range still keeps the
      // characters it was written with.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyword.text(a)), a.textLength),
                sjis(m.text));
      EXPECT_EQ(a.kind == QueryAlternative::Kind::Number, m.number) << i;
      // The bounds are compared for numbers only; for a text alternative this test expects nothing
      // of them.
      if (m.number) {
        EXPECT_EQ(a.low, m.low);
        EXPECT_EQ(a.high, m.high);
      }
    }
    // A keyword is plain when its one alternative, sought anywhere and not negated, is the whole
    // typed text. 講座 is plain, while 頁:12 has a field and MIDI|ミディ has two alternatives.
    const bool plain = !model.negated && model.field == kAnyField &&
                       model.alternatives.size() == 1 && model.alternatives[0].text == model.typed;
    EXPECT_EQ(keyword.usesSyntax(), !plain);
  }
}

TEST(ParseKeyword, RefusesEmptyPartsAndTooMuchText) {
  constexpr KeywordParse Empty = KeywordParse::Empty;
  constexpr KeywordParse TooLong = KeywordParse::TooLong;
  constexpr KeywordParse Ok = KeywordParse::Ok;
  // Twenty bytes of text are the most a keyword may hold, so one more letter makes it too long.
  const std::string twenty(20, 'a');
  // Ten and ten letters make 20 bytes of text although 21 are typed, as the bar is not counted.
  const std::string tenBars = "aaaaaaaaaa|bbbbbbbbbb";
  std::string twentyOne = "a";
  // One letter and twenty more behind bars make 21 bytes of text, one over the limit.
  for (int i = 0; i < 20; ++i) twentyOne += "|a";
  std::string twenty20 = "a";
  // Twenty letters stand between nineteen full-width bars of two bytes each. Behind the full-width
  // NOT and SUBTITLE name, 20 bytes in Shift-JIS, 78 bytes are typed and still only 20 count.
  for (int i = 0; i < 19; ++i) twenty20 += "｜a";
  const struct {
    std::string typed;  // UTF-8
    KeywordSyntax syntax;
    KeywordParse result;
  } cases[] = {
      {"", test::Q, Empty},
      {"", test::L, Empty},
      {"題:", test::Q, Empty},
      {"題：", test::Q, Empty},
      {"!", test::Q, Empty},
      {"！", test::Q, Empty},
      {"!筆者:", test::Q, Empty},
      {"a||b", test::Q, Empty},
      {"|a", test::Q, Empty},
      {"a|", test::Q, Empty},
      {"年:1985|", test::Q, Empty},
      {"筆者:林||佐藤", test::Q, Empty},
      // The text counts, its alternatives together; the marks and the name do not.
      {twenty, test::Q, Ok},
      {twenty + "a", test::Q, TooLong},
      {twenty + "a", test::L, TooLong},
      {"!筆者:" + twenty, test::Q, Ok},
      {"！ＳＵＢＴＩＴＬＥ：" + twenty, test::Q, Ok},
      {"筆者:" + twenty + "a", test::Q, TooLong},
      {tenBars, test::Q, Ok},
      {tenBars + "c", test::Q, TooLong},
      {"！ＳＵＢＴＩＴＬＥ：" + twenty20, test::Q, Ok},
      {twentyOne, test::Q, TooLong},
      // The literal syntax counts every byte as text.
      {"!筆者:" + twenty, test::L, TooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QueryKeyword keyword;
    // Only the result is compared; what a refused parse leaves in the keyword is not looked at.
    EXPECT_EQ(parse(sjis(c.typed), c.syntax, keyword), c.result);
  }
}

// A lead byte at the end has no second half: preparation drops it, and text that was nothing else
// is empty in either mode.
TEST(ParseKeyword, TextThatPreparesToNothingIsEmpty) {
  for (MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
    QueryKeyword keyword;
    EXPECT_EQ(parse("\x88", KeywordSyntax::Query, keyword, mode), KeywordParse::Empty);
    // The lone lead byte is appended after the conversion, since sjis takes UTF-8 and 0x88 by
    // itself is not valid there.
    EXPECT_EQ(parse(sjis("筆者:") + "\x88", KeywordSyntax::Query, keyword, mode),
              KeywordParse::Empty);
    // One alternative that prepares to nothing refuses the whole keyword, even though the first
    // has text.
    EXPECT_EQ(parse("a|\x88", KeywordSyntax::Query, keyword, mode), KeywordParse::Empty);
    // Here the dropped byte leaves ab, so the keyword stands.
    EXPECT_EQ(parse("ab\x88", KeywordSyntax::Query, keyword, mode), KeywordParse::Ok);
    EXPECT_EQ(keyword.mode, mode);
  }
}

TEST(Query, NeedsAKeywordThatIsNoNot) {
  Query query;
  QueryKeyword keyword;
  ASSERT_EQ(parse(sjis("!種類:連載"), KeywordSyntax::Query, keyword), KeywordParse::Ok);
  ASSERT_TRUE(query.add(keyword));
  // One NOT is in the query by now, and a NOT does not count as positive.
  EXPECT_FALSE(query.hasPositive());
  ASSERT_EQ(parse(sjis("筆者:林"), KeywordSyntax::Query, keyword), KeywordParse::Ok);
  ASSERT_TRUE(query.add(keyword));
  EXPECT_TRUE(query.hasPositive());
  // The start is read once, so the loop adds exactly as many keywords as there is room for. They
  // are all the same one: a repeated keyword is not refused.
  for (std::size_t i = query.count; i < kMaxKeywords; ++i) EXPECT_TRUE(query.add(keyword));
  EXPECT_TRUE(query.full());
  EXPECT_FALSE(query.add(keyword));
  query.dropLast();
  // This also shows that the refused keyword left the count alone: had it been counted, dropping
  // one would leave kMaxKeywords.
  EXPECT_EQ(query.count, kMaxKeywords - 1);
}

}  // namespace
}  // namespace mokuji
