// The keyword syntax in the dialogue: the table of searches typed at the prompt over generated
// records, the hits the dialogue keeps held to the written-out meaning (query_model.hpp); a NOT
// as the first keyword and keywords with empty parts asked again; and the cap: a keyword added
// after a full table scans the whole file again, and line 1 says the table is full.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "search/query_model.hpp"
#include "startup/startup.hpp"
#include "support/run_program.hpp"

namespace mokuji {
namespace {

using test::sjis;
using testing::occurrences;
using testing::str;

// A whole session over one file whose dialogue state the test keeps, to read the hits it holds
// when the keys have run out.
struct Session {
  ScriptedPlatform platform;
  std::unique_ptr<DialogueState> state = std::make_unique<DialogueState>();
  int code = -1;

  void run(const std::string& file, const char* tail, const std::string& keys,
           KeywordSyntax syntax = KeywordSyntax::Query) {
    const std::string name(std::string_view(tail).substr(0, std::string_view(tail).find(' ')));
    platform.addFile(name, file);
    platform.typeKeys("t" + keys);
    Console console(platform);
    Startup startup(console, reinterpret_cast<const std::uint8_t*>(tail),
                    std::string_view(tail).size());
    SearchSetup setup;
    ASSERT_TRUE(startup.run(setup));
    setup.syntax = syntax;
    code = runDialogue(console, *state, setup).status();
  }

  std::vector<std::uint64_t> offsets() const {
    std::vector<std::uint64_t> found;
    const HitTable& hits = state->hits;
    for (HitTable::Position p = hits.first(); !hits.isEnd(p); p = hits.next(p)) {
      found.push_back(hits.entry(p).offset);
    }
    return found;
  }
};

std::string fullWidth(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (const char d : digits)
    out += sjis(std::string("０１２３４５６７８９").substr((d - '0') * 3, 3));
  return out;
}

class DialogueQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = new std::string;
    records_ = new std::vector<test::TestRecord>(test::generatedRecords(*file_));
    offsets_ = new std::vector<std::uint64_t>;
    std::uint64_t offset = 0;
    for (const test::TestRecord& r : *records_) {
      offsets_->push_back(offset);
      offset += r.bytes.size();
    }
  }
  static void TearDownTestSuite() {
    delete offsets_;
    delete records_;
    delete file_;
  }

  static std::string* file_;
  static std::vector<test::TestRecord>* records_;
  static std::vector<std::uint64_t>* offsets_;
};

std::string* DialogueQuery::file_ = nullptr;
std::vector<test::TestRecord>* DialogueQuery::records_ = nullptr;
std::vector<std::uint64_t>* DialogueQuery::offsets_ = nullptr;

// Every search of the table, typed keyword by keyword (the first scans, each added one narrows),
// in each way of choosing the modes: the switch /N, the switch /C, and the mode question answered
// y and n in turn. The search stops where the meaning leaves no record, as the dialogue does.
TEST_F(DialogueQuery, TheTableOfSearchesFindsWhatTheMeaningSelects) {
  std::size_t sessions = 0;
  for (const test::Search& search : test::querySearches()) {
    // The prompt takes 20 bytes, marks and names included; a NOT comes after a positive keyword.
    bool typeable = !test::findModel(search.keywords[0], search.syntax)->negated;
    for (const std::string& keyword : search.keywords) {
      typeable = typeable && sjis(keyword).size() <= kKeywordBytes;
    }
    if (!typeable) continue;
    for (int modes = 0; modes < 3; ++modes) {
      SCOPED_TRACE(std::string(search.name) + " (modes " + std::to_string(modes) + ")");
      std::string keys;
      std::vector<std::size_t> expected;
      for (std::size_t k = 0; k < search.keywords.size(); ++k) {
        if (k > 0) keys += "y";
        keys += sjis(search.keywords[k]) + "\r";
        if (modes == 2) keys += k % 2 == 0 ? "y\r" : "n\r";
        test::Search typed = search;
        typed.keywords.resize(k + 1);
        expected = test::modelHits(typed, modes, *records_);
        if (expected.empty()) break;
      }
      ASSERT_LT(expected.size(), kHitTableCapacity);
      Session s;
      const char* tail = modes == 0 ? "ZV.TXT /n" : modes == 1 ? "ZV.TXT /c" : "ZV.TXT";
      s.run(*file_, tail, keys, search.syntax);
      EXPECT_EQ(s.code, kExitEndOfInput);  // at the add question, or at the again question
      std::vector<std::uint64_t> wanted;
      for (const std::size_t i : expected) wanted.push_back((*offsets_)[i]);
      EXPECT_EQ(s.offsets(), wanted);
      const std::string shown =
          expected.empty()
              ? str(msg::kNoHits)
              : str(msg::kResultHead) + fullWidth(expected.size()) + str(msg::kResultTail);
      EXPECT_NE(s.platform.screen().rfind(shown), std::string::npos);
      ++sessions;
    }
  }
  EXPECT_GT(sessions, 120u);
}

// A NOT as the first keyword is refused with the notice and the prompt comes again; typed after a
// keyword it takes records away. A keyword with an empty part is asked again like an empty line,
// without the mode question.
TEST_F(DialogueQuery, AFirstNotAndEmptyPartsAreAskedAgain) {
  Session s;
  // !種類:連載, a key for the notice, ！ alone, 題:, a||b, then データ; then the NOT added.
  s.run(*file_, "ZV.TXT",
        sjis("!種類:連載") + "\rx" + sjis("！") + "\r" + sjis("題:") + "\ra||b\r" + sjis("データ") +
            "\ry\ry" + sjis("!種類:連載") + "\r\r");
  EXPECT_EQ(s.code, kExitEndOfInput);
  const std::string prompt = str(msg::kKeywordPrompt);
  EXPECT_NE(s.platform.screen().find(prompt + sjis("!種類:連載") + str(msg::kNotFirst) + prompt +
                                     sjis("！") + prompt + sjis("題:") + prompt + "a||b" + prompt +
                                     sjis("データ") + str(msg::kModeQuestion)),
            std::string::npos);
  EXPECT_EQ(occurrences(s.platform.screen(), msg::kModeQuestion), 2);
  const std::vector<std::size_t> expected =
      test::modelHits(test::Search{"", {"データ", "!種類:連載"}}, 0, *records_);
  ASSERT_FALSE(expected.empty());
  std::vector<std::uint64_t> wanted;
  for (const std::size_t i : expected) wanted.push_back((*offsets_)[i]);
  EXPECT_EQ(s.offsets(), wanted);
  // Refused keywords never reach the keyword list.
  ASSERT_EQ(s.state->keywords.filled, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.state->keywords.slots[1].text),
                        s.state->keywords.slots[1].count),
            sjis("!種類:連載"));
}

// The record screen shows each keyword as typed, marks only inside the named field (a number: the
// field's digits), and a NOT marks nothing.
TEST_F(DialogueQuery, TheRecordScreenShowsTheKeywordsAsTypedAndMarksTheirFields) {
  const std::string file = sjis("1987,5月号,林の本,,講座,12,4,林,林と講座\r\n");
  Session s;
  s.platform.setScreenTraits(ScreenTraits{false, true});
  s.run(file, "ZV.TXT /n",
        sjis("筆者:林") + "\ry" + sjis("年:1985-1990") + "\ry" + sjis("!種類:連載") + "\r\re");
  const std::string& screen = s.platform.screen();
  EXPECT_NE(screen.find(str(msg::kScreenKeywordHeading) + "\"" + sjis("筆者:林") + "\" \"" +
                        sjis("年:1985-1990") + "\" \"" + sjis("!種類:連載") + "\" "),
            std::string::npos);
  const std::string on = str(msg::kMarkOn);
  const std::string off = str(msg::kMarkOff);
  EXPECT_NE(screen.find(str(msg::kLabelYear) + on + "1987" + off), std::string::npos);
  EXPECT_NE(screen.find(str(msg::kLabelMainTitle) + sjis("林の本")), std::string::npos);
  EXPECT_NE(screen.find(str(msg::kLabelAuthor) + on + sjis("林") + off), std::string::npos);
  EXPECT_NE(screen.find(str(msg::kLabelSummary) + sjis("林と講座")), std::string::npos);
}

// The cap: the first keyword fills the table with the first 10,000 of 12,000 records; the second
// is found only in records behind them. Narrowing the full table would say there is none; the
// whole file is searched again, with both keywords, and finds them all.
TEST(DialogueCap, AKeywordAddedAfterAFullTableSearchesTheWholeFileAgain) {
  std::string file;
  std::vector<std::uint64_t> late;
  for (int i = 0; i < 12000; ++i) {
    // A record starts at the line feed that ends the line before it.
    if (i >= 10500 && i % 50 == 0) late.push_back(file.size() - 1);
    file += i >= 10500 && i % 50 == 0 ? "1995,1,common late,s,k,1,2,a\r\n"
                                      : "1990,1,common word,s,k,1,2,a\r\n";
  }
  for (const KeywordSyntax syntax : {KeywordSyntax::Query, KeywordSyntax::Literal}) {
    SCOPED_TRACE(syntax == KeywordSyntax::Query ? "query" : "literal");
    Session s;
    s.platform.setScreenTraits(ScreenTraits{true, false});
    s.run(file, "MK.TXT /n", "common\rxylate\r\r", syntax);
    EXPECT_EQ(occurrences(s.platform.screen(), msg::kTableFull), 1);
    EXPECT_NE(s.platform.screen().find(str(msg::kSearching) + str(msg::kResultHead) +
                                       fullWidth(late.size()) + str(msg::kResultTail)),
              std::string::npos);
    EXPECT_EQ(s.offsets(), late);
    EXPECT_FALSE(s.state->tableFull);
    // Below the cap the table is not full: line 1 shows the count alone.
    EXPECT_NE(s.platform.screen().find("\x82P" + str(msg::kPositionSlash) + fullWidth(late.size()) +
                                       "\x1b[23;75H"),
              std::string::npos);
  }
}

// A keyword added after a full table that fills it again brings the notice again; while the table
// is full, line 1 shows the count with a plus, and the count screen 10000.
TEST(DialogueCap, AFullTableAgainShowsTheNoticeAgainAndAPlusOnLineOne) {
  std::string file;
  for (int i = 0; i < 10050; ++i) file += "1990,1,common word,s,k,1,2,a\r\n";
  Session s;
  s.platform.setScreenTraits(ScreenTraits{true, false});
  s.run(file, "MK.TXT /n", "common\rxyword\rx\re");
  const std::string tenThousand = fullWidth(10000);
  EXPECT_EQ(occurrences(s.platform.screen(), str(msg::kTableFull) + str(msg::kResultHead) +
                                                 tenThousand + str(msg::kResultTail)),
            2);
  EXPECT_TRUE(s.state->tableFull);
  // １／１００００＋: 16 columns, from column 64 to 79.
  EXPECT_NE(s.platform.screen().find("\x1b[1;64H\x82P" + str(msg::kPositionSlash) + tenThousand +
                                     str(msg::kPositionMore) + "\x1b[23;75H"),
            std::string::npos);
}

}  // namespace
}  // namespace mokuji
