// Marking where keywords match in a record: by each keyword's own mode, at every character start,
// over the record's own whole characters.
#include "match/match_marks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mokuji {
namespace {

const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The marks as a picture: 'X' for a marked byte, '.' for the others.
std::string picture(const MatchMarks& marks, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += marks.marked(i) ? 'X' : '.';
  return out;
}

struct Keyword {
  std::string typed;
  MatchMode mode;
};

TEST(KeywordMarker, MarksEveryMatchByItsOwnMode) {
  constexpr MatchMode F = MatchMode::Folded;
  constexpr MatchMode E = MatchMode::Exact;
  const struct {
    const char* name;
    std::vector<Keyword> keywords;
    std::string record;
    std::string marked;
  } cases[] = {
      {
          "exact: only as typed",
          {{"apple", E}},
          "an apple APPLE\r",
          "...XXXXX.......",
      },
      {
          "folded: both cases",
          {{"apple", F}},
          "an apple APPLE\r",
          "...XXXXX.XXXXX.",
      },
      // きーぼーど (10 bytes) matches ｷｰﾎﾞｰﾄﾞ (7 bytes): the record's own characters are marked.
      {
          "folded match of another width",
          {{"\x82\xab\x81[\x82\xda\x81[\x82\xc7", F}},
          "a\xb7\xb0\xce\xde\xb0\xc4\xde,\r",
          ".XXXXXXX..",
      },
      // カ folds to the unit ｶ, which is not the whole of ガ: no half character is marked.
      {
          "folded: no part of a voiced character",
          {{"\x83J", F}},
          "\x83K\xb6\xde\r",
          "..X..",
      },
      {
          "folded: a voiced keyword takes both halves",
          {{"\x83K", F}},
          "\xb6\xde\x83K\r",
          "XXXX.",
      },
      // 0x4A is the second half of カ (0x834A) here: only character starts are tried.
      {
          "exact: never inside a character",
          {{"J", E}},
          "\x83JJ\r",
          "..X.",
      },
      {
          "overlapping and touching matches make one run",
          {{"aba", F}, {"c", E}},
          "xababac\r",
          ".XXXXXX.",
      },
      {
          "each keyword by its own mode",
          {{"AB", E}, {"cd", F}},
          "ab AB CD\r",
          "...XX.XX.",
      },
      {
          "an exact match needs the byte after it",
          {{"ab", E}},
          "xab",
          "...",
      },
      {
          "a folded one does not",
          {{"ab", F}},
          "xab",
          ".XX",
      },
      {
          "nothing to match is left out",
          {{"\x83", F}, {"b", E}},
          "ab\r",
          ".X.",
      },
  };
  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    marker->clear();
    for (const Keyword& k : c.keywords) (void)marker->add(bytesOf(k.typed), k.typed.size(), k.mode);
    marker->mark(bytesOf(c.record), c.record.size(), *marks);
    EXPECT_EQ(picture(*marks, c.record.size()), c.marked);
  }
}

TEST(KeywordMarker, RefusesPastItsCapacityAndEmptyKeywords) {
  auto marker = std::make_unique<KeywordMarker>();
  const std::string a = "a";
  EXPECT_FALSE(marker->add(bytesOf(a), 0, MatchMode::Exact));
  EXPECT_FALSE(marker->add(bytesOf(a), 1, MatchMode::Exact, KeywordMarker::kAnywhere + 1));
  EXPECT_FALSE(marker->addNumber(KeywordMarker::kAnywhere, 1, 2));
  for (std::size_t i = 0; i + 1 < KeywordMarker::kCapacity; ++i) {
    EXPECT_TRUE(marker->add(bytesOf(a), 1, MatchMode::Exact));
  }
  EXPECT_TRUE(marker->addNumber(0, 1, 2));
  EXPECT_FALSE(marker->add(bytesOf(a), 1, MatchMode::Exact));
  EXPECT_FALSE(marker->addNumber(0, 1, 2));
  EXPECT_EQ(marker->size(), KeywordMarker::kCapacity);
}

// Alternatives confined to a field mark only inside it; a number marks the field's digits when
// the field's number is in range. The record: LF, then the fields "ab", "xab", "12 " and "ab".
TEST(KeywordMarker, MarksInsideTheNamedFieldOnly) {
  constexpr MatchMode F = MatchMode::Folded;
  constexpr MatchMode E = MatchMode::Exact;
  constexpr std::size_t kAny = KeywordMarker::kAnywhere;
  struct Alternative {
    std::string typed;  // empty: the number range [low, high]
    MatchMode mode;
    std::size_t field;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
  };
  const std::string record = "\nab,xab,12 ,AB\r";
  MarkFields fields;
  fields.count = 4;
  fields.spans[0] = {1, 3};
  fields.spans[1] = {4, 7};
  fields.spans[2] = {8, 11};
  fields.spans[3] = {12, 14};
  const struct {
    const char* name;
    std::vector<Alternative> alternatives;
    std::string marked;
    bool withFields = true;
  } cases[] = {
      {"text in one field", {{"ab", E, 1}}, ".....XX........"},
      {"folded, in the last field up to the CR", {{"ab", F, 3}}, "............XX."},
      {"exact, in the last field", {{"AB", E, 3}}, "............XX."},
      {"anywhere beside a field", {{"ab", F, kAny}, {"x", E, 1}}, ".XX.XXX.....XX."},
      {"never across a comma", {{"b,x", E, 0}, {"b,x", E, 1}}, "..............."},
      {"the same across a comma anywhere", {{"b,x", E, kAny}}, "..XXX.........."},
      {"a number in range marks its digits", {{"", E, 2, 10, 20}}, "........XX....."},
      {"a number out of range marks nothing", {{"", E, 2, 13, 20}}, "..............."},
      {"a field that is no number marks nothing", {{"", E, 1, 0, 99}}, "..............."},
      {"a field the record lacks", {{"ab", F, 5}, {"", E, 6, 0, 99}}, "..............."},
      {"without the fields only anywhere marks",
       {{"ab", E, 1}, {"x", E, kAny}},
       "....X..........",
       false},
  };
  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    marker->clear();
    for (const Alternative& a : c.alternatives) {
      if (a.typed.empty()) {
        ASSERT_TRUE(marker->addNumber(a.field, a.low, a.high));
      } else {
        ASSERT_TRUE(marker->add(bytesOf(a.typed), a.typed.size(), a.mode, a.field));
      }
    }
    if (c.withFields) {
      marker->mark(bytesOf(record), record.size(), fields, *marks);
    } else {
      marker->mark(bytesOf(record), record.size(), *marks);
    }
    EXPECT_EQ(picture(*marks, record.size()), c.marked);
  }

  // Full-width digits are marked whole, the spaces around them not.
  const std::string wide = "\n\x81\x40\x82\x50\x82\x58,x\r";  // LF, ideographic space, １９
  MarkFields wideFields;
  wideFields.count = 2;
  wideFields.spans[0] = {1, 7};
  wideFields.spans[1] = {8, 9};
  marker->clear();
  ASSERT_TRUE(marker->addNumber(0, 19, 19));
  marker->mark(bytesOf(wide), wide.size(), wideFields, *marks);
  EXPECT_EQ(picture(*marks, wide.size()), "...XXXX...");
}

// A second record is marked from nothing: no mark of the first one stays.
TEST(KeywordMarker, RunsOfTheMarks) {
  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  const std::string typed = "ab";
  ASSERT_TRUE(marker->add(bytesOf(typed), 2, MatchMode::Folded));
  const std::string first = "abababab\r";
  marker->mark(bytesOf(first), first.size(), *marks);
  const std::string record = "xxab-AB--ab\r";
  marker->mark(bytesOf(record), record.size(), *marks);
  EXPECT_EQ(picture(*marks, 9), "..XX.XX..");
  const MatchMarks::Run first_run = marks->nextRun(0, record.size());
  EXPECT_EQ(first_run.begin, 2u);
  EXPECT_EQ(first_run.end, 4u);
  const MatchMarks::Run cut = marks->nextRun(first_run.end, 6);
  EXPECT_EQ(cut.begin, 5u);
  EXPECT_EQ(cut.end, 6u);  // cut at the limit
  const MatchMarks::Run last = marks->nextRun(7, record.size());
  EXPECT_EQ(last.begin, 9u);
  EXPECT_EQ(last.end, 11u);
  const MatchMarks::Run none = marks->nextRun(11, record.size());
  EXPECT_EQ(none.begin, none.end);
}

}  // namespace
}  // namespace mokuji
