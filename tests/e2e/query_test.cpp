// The keyword syntax in the real program: the table of searches as batch searches over generated
// records, held to the written-out meaning (query_model.hpp); the refusals of the batch search;
// the long options as their -e forms; the JSON numbers; an author's articles of six years over the
// samples against a filter of the parsed fields written apart from the program, and typed in the
// dialogue over each sample; and the cap, a keyword added after a full table, beside the batch
// search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"
#include "search/query_model.hpp"

namespace mokuji {
namespace {

using test::sjis;
using testing::Invocation;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

std::string str(std::string_view text) { return std::string(text); }

// The program with its keywords and screen in Shift-JIS, in `directory`.
PipedResult runSjis(const std::string& directory, std::vector<std::string> args,
                    std::string_view keys = {}) {
  args.insert(args.begin(), "--encoding=shift_jis");
  return runPiped(Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, directory}, keys);
}

std::string fullWidth(std::size_t n) {
  std::string out;
  for (const char d : std::to_string(n)) {
    out += sjis(std::string("０１２３４５６７８９").substr((d - '0') * 3, 3));
  }
  return out;
}

// What the dialogue shows for a count: the count screen, or the no-hit message.
std::string countShown(std::size_t hits) {
  return hits == 0 ? str(msg::kNoHits)
                   : str(msg::kResultHead) + fullWidth(hits) + str(msg::kResultTail);
}

class BatchQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string file;
    records_ = new std::vector<test::TestRecord>(test::generatedRecords(file));
    dir_ = new TempDir;
    dir_->write("ZV.TXT", file);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete records_;
  }

  // The batch search's hits as record numbers (from the JSON line numbers: each record is one
  // line of the file).
  static std::vector<std::size_t> hitsOf(const std::string& json) {
    static const std::regex line("\"line\":([0-9]+),");
    std::vector<std::size_t> hits;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), line);
         it != std::sregex_iterator(); ++it) {
      hits.push_back(std::stoul((*it)[1]) - 1);
    }
    return hits;
  }

  static std::vector<test::TestRecord>* records_;
  static TempDir* dir_;
};

std::vector<test::TestRecord>* BatchQuery::records_ = nullptr;
TempDir* BatchQuery::dir_ = nullptr;

// Every search of the table in one pass, each keyword folded (-e) or exact (--exact=) as the
// model has it; a search of NOTs alone is refused.
TEST_F(BatchQuery, TheTableOfSearchesFindsWhatTheMeaningSelects) {
  for (const test::Search& search : test::querySearches()) {
    bool positive = false;
    for (const std::string& keyword : search.keywords) {
      positive = positive || !test::findModel(keyword, search.syntax)->negated;
    }
    for (int modes = 0; modes < 3; ++modes) {
      SCOPED_TRACE(std::string(search.name) + " (modes " + std::to_string(modes) + ")");
      std::vector<std::string> args = {"--format=json"};
      if (search.syntax == KeywordSyntax::Literal) args.emplace_back("--literal-keywords");
      for (std::size_t k = 0; k < search.keywords.size(); ++k) {
        const std::string typed = sjis(search.keywords[k]);
        if (test::modeOf(modes, k) == MatchMode::Folded) {
          args.insert(args.end(), {"-e", typed});
        } else {
          args.push_back("--exact=" + typed);
        }
      }
      args.emplace_back("ZV.TXT");
      const PipedResult run = runSjis(dir_->path(), args);
      if (!positive) {
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("every keyword is a NOT"), std::string::npos) << run.err;
        continue;
      }
      const std::vector<std::size_t> expected = test::modelHits(search, modes, *records_);
      EXPECT_EQ(run.code, expected.empty() ? 1 : 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(hitsOf(run.out), expected);
    }
  }
}

// What the batch search refuses before it reads a file, each with status 2 and a line that names
// the keyword; and what it takes at the limits.
TEST_F(BatchQuery, RefusalsAndLimits) {
  const struct {
    std::vector<std::string> args;  // UTF-8, before the file
    int code;                       // -1: 0 or 1, a search made
    std::string err;                // a part of standard error (UTF-8), or nothing at all
  } cases[] = {
      {{"-e", "!種類:連載"}, 2, "every keyword is a NOT"},
      {{"--not=講座", "--not=データ"}, 2, "every keyword is a NOT"},
      {{"-e", "題:"}, 2, "keyword '題:': has an empty part"},
      {{"-e", "!"}, 2, "keyword '!': has an empty part"},
      {{"-e", "a||b"}, 2, "keyword 'a||b': has an empty part"},
      {{"-e", "データ", "--exact=筆者:林|"}, 2, "keyword '筆者:林|': has an empty part"},
      {{"--author="}, 2, "keyword '--author=': empty"},
      {{"-e", "データ", "--not="}, 2, "keyword '--not=': empty"},
      // The text may use 20 bytes, the NOT mark, the field name and the bars aside.
      {{"-e", "データ", "-e", "!ＳＵＢＴＩＴＬＥ：あいうえお｜かきくけこ"}, -1, ""},
      {{"--title=あいうえおかきくけこ"}, 1, ""},
      {{"--title=あいうえおかきくけこさ"}, 2, "longer than 20 bytes of Shift-JIS"},
      {{"-e", "!a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t", "-e", "データ"}, -1, ""},
      {{"-e", "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u"}, 2, "longer than 20 bytes"},
      // The long options name a field or a NOT, which the literal syntax has not.
      {{"--literal-keywords", "--author=林"}, 2, "--author names a field or a NOT"},
      {{"--not=x", "-e", "y", "--literal-keywords"}, 2, "--not names a field or a NOT"},
      // Literal: a NOT mark and an empty part are text.
      {{"--literal-keywords", "-e", "!"}, -1, ""},
      {{"--literal-keywords", "-e", "題:"}, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"--encoding=utf-8"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.emplace_back("ZV.TXT");
    const PipedResult run =
        runPiped(Invocation{args, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir_->path()}, {});
    if (c.code >= 0) {
      EXPECT_EQ(run.code, c.code);
    } else {
      EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code;
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// Each long option is the -e keyword it stands for: the same hits, and in the record format the
// same keyword line, its -e form.
TEST_F(BatchQuery, TheLongOptionsAreTheirDashEForms) {
  const struct {
    const char* option;
    const char* form;
  } cases[] = {
      {"--author=林|佐藤", "筆者:林|佐藤"},
      {"--title=データ", "題:データ"},
      {"--subtitle=のために", "副題:のために"},
      {"--kind=講座", "種類:講座"},
      {"--summary=コンピュータ", "概要:コンピュータ"},
      {"--year=1985-1990", "年:1985-1990"},
      {"--page=1-9|100-", "頁:1-9|100-"},
      {"--not=筆者:編集部", "!筆者:編集部"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::vector<std::string> common = {"--encoding=utf-8", "--format=record", "-e", "の"};
    std::vector<std::string> option = common;
    option.insert(option.end(), {c.option, "ZV.TXT"});
    std::vector<std::string> form = common;
    form.insert(form.end(), {"-e", c.form, "ZV.TXT"});
    const Invocation base{{}, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir_->path()};
    Invocation a = base;
    a.args = option;
    Invocation b = base;
    b.args = form;
    const PipedResult byOption = runPiped(a, {});
    EXPECT_EQ(byOption.code, 0);
    EXPECT_EQ(byOption.out, runPiped(b, {}).out);
    EXPECT_EQ(
        byOption.out.rfind("検索キーワード　：　\"の\" \"" + std::string(c.form) + "\" \n", 0), 0u);
  }
}

// The JSON numbers: a field's number by the rule (digits of either width, spaces around them),
// null where the field reads as none or is missing; jq can select by them.
TEST(BatchJsonNumbers, EachNumberFieldReadsAsANumberOrNull) {
  TempDir dir;
  dir.write("MK.TXT", sjis("１９８７,1,a,,,　12 ,0004,x\r\n"
                           "1985年,2,b,,,12a,,x\r\n"
                           " 19８9 ,3,c,,,-1,1,x\r\n"
                           "昭和60,4,d\r\n"
                           ",5,e,,,000000000000000000001,1000000000000000000,x\r\n"));
  const PipedResult run =
      runPiped(Invocation{{"--format=json", "--exact=,", "MK.TXT"}, {"LC_ALL=C"}, dir.path()}, {});
  ASSERT_EQ(run.code, 0);
  const std::regex numbers(
      "\"year_number\":([^,]+),\"first_page_number\":([^,]+),\"pages_number\":([^}]+)\\}\n");
  std::vector<std::string> got;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), numbers);
       it != std::sregex_iterator(); ++it) {
    got.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1987 12 4", "null null null", "1989 null 1",
                                           "null null null", "null 1 null"}));
  if (std::system("command -v jq > /dev/null 2>&1") != 0) GTEST_SKIP() << "no jq";
  dir.write("hits.jsonl", run.out);
  const std::string select = "cd '" + dir.path() +
                             "' && test \"$(jq -c 'select(.year_number >= 1988) | .title' "
                             "hits.jsonl)\" = '\"c\"'";
  EXPECT_EQ(std::system(select.c_str()), 0);
}

// An author's articles of six years without serials, over the sample indexes: the batch search
// prints exactly the records that a filter of the parsed fields (written here in Python, apart from
// the program) selects, the NOT taking some away; the same keywords typed in the dialogue find the
// same count in each sample.
TEST(SampleQuery, TheAuthorsArticlesOfSixYearsWithoutSerials) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  const std::string samples = std::string(MOKUJI_SOURCE_DIR) + "/samples";
  const std::vector<std::string> names = {"DG.TXT", "MK.TXT", "OM.TXT", "PW.TXT", "ZV.TXT"};
  std::vector<std::string> args = {"--encoding=utf-8", "-e", "筆者:林",   "-e",
                                   "年:1985-1990",     "-e", "!種類:連載"};
  args.insert(args.end(), names.begin(), names.end());
  const PipedResult batch =
      runPiped(Invocation{args, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, samples}, {});
  EXPECT_EQ(batch.code, 0);

  TempDir dir;
  dir.write("filter.py", R"(
import sys
def number(field):
    field = field.strip(" \u3000")
    digits = "".join(str("０１２３４５６７８９".find(c)) if c in "０１２３４５６７８９" else c
                     for c in field)
    return int(digits) if digits and all(c in "0123456789" for c in digits) else None
kept = dropped = 0
for name in sys.argv[1:]:
    lines = open(name, "rb").read().decode("cp932").split("\r\n")
    for line in lines[:-1]:
        fields = line.split(",")
        year = number(fields[0])
        if len(fields) < 8 or "林" not in fields[7] or year is None or not 1985 <= year <= 1990:
            continue
        if len(fields) >= 5 and "連載" in fields[4]:
            dropped += 1
            continue
        kept += 1
        print(name + ":" + line)
print(kept, dropped, file=sys.stderr)
)");
  const std::string command = "cd '" + samples + "' && PYTHONIOENCODING=utf-8 python3 '" +
                              dir.file("filter.py") + "' DG.TXT MK.TXT OM.TXT PW.TXT ZV.TXT > '" +
                              dir.file("out") + "' 2> '" + dir.file("counts") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(batch.out, dir.read("out"));
  EXPECT_EQ(dir.read("counts"), "42 5\n");

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The batch search's count after each keyword: the dialogue asks for no more keywords once a
    // search has found nothing.
    const std::vector<std::string> keywords = {sjis("筆者:林"), sjis("年:1985-1990"),
                                               sjis("!種類:連載")};
    std::string keys = "t";
    std::size_t count = 0;
    for (std::size_t k = 0; k < keywords.size(); ++k) {
      std::vector<std::string> counted = {"-c"};
      for (std::size_t i = 0; i <= k; ++i) counted.insert(counted.end(), {"-e", keywords[i]});
      counted.push_back(name);
      // A prefix that is only a NOT is never counted: a NOT is never the first keyword here.
      const PipedResult c = runSjis(samples, counted);
      count = std::stoul(c.out);
      keys += (k > 0 ? "y" : "") + keywords[k] + "\r";
      if (count == 0) break;
    }
    const PipedResult dialogue = runSjis(samples, {name, "/n"}, keys);
    EXPECT_EQ(dialogue.code, 3);  // the keys end at the add question or the again question
    const std::size_t last = dialogue.out.rfind(str(msg::kSearching));
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(dialogue.out.find(countShown(count), last), last + msg::kSearching.size());
  }
}

// The cap on a generated index of 20,000 records: 月号 is in every one of them and fills the
// table with the first 10,000; 1995 then searches the whole file again and finds what a batch
// search of both finds, most of it behind the first 10,000.
TEST(CapQuery, AKeywordAddedAfterAFullTableFindsWhatTheBatchSearchFinds) {
  TempDir dir;
  dir.write("MK.TXT", testing::generateIndex("--periodical=MK --records=20000 --seed=5"));
  const std::string issue = sjis("月号");
  const PipedResult all = runSjis(dir.path(), {"-c", "-e", issue, "MK.TXT"});
  ASSERT_EQ(all.out, "20000\n");
  const PipedResult both = runSjis(dir.path(), {"-c", "-e", issue, "-e", "1995", "MK.TXT"});
  const std::size_t expected = std::stoul(both.out);
  const PipedResult late =
      runSjis(dir.path(), {"--format=json", "-e", issue, "-e", "1995", "MK.TXT"});
  ASSERT_GT(expected, 0u);
  // Some lie behind the first 10,000 records: narrowing those would have missed them.
  std::size_t behind = 0;
  static const std::regex line("\"line\":([0-9]+),");
  for (auto it = std::sregex_iterator(late.out.begin(), late.out.end(), line);
       it != std::sregex_iterator(); ++it) {
    behind += std::stoul((*it)[1]) > kHitTableCapacity ? 1 : 0;
  }
  EXPECT_GT(behind, 0u);

  const PipedResult dialogue = runSjis(dir.path(), {"MK.TXT", "/n"}, "t" + issue + "\rxy1995\r");
  EXPECT_EQ(dialogue.code, 3);
  EXPECT_NE(dialogue.out.find(str(msg::kTableFull) + countShown(kHitTableCapacity) +
                              str(msg::kAddQuestion) + str(msg::kKeywordPrompt) + "1995" +
                              str(msg::kSearching) + countShown(expected)),
            std::string::npos);
}

}  // namespace
}  // namespace mokuji
