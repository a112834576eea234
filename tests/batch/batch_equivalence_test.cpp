// The batch search's one pass with all keywords gives the dialogue's answer (a scan for the first
// keyword, then a narrowing pass for each further one) on generated files: folded variants of a
// word, exact keywords that folding would widen, keywords at record ends and across commas, and
// keywords in records laid across the scan's window edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "platform/batch_io.hpp"
#include "platform/temp_dir.hpp"

namespace mokuji::testing {
namespace {

std::string sjis(const char* utf8) {
  std::string out;
  EXPECT_TRUE(keywordToShiftJis(Encoding::Utf8, utf8, out)) << utf8;
  return out;
}

// A generated file of about 400 KiB whose records across each window edge carry "edge" in one of
// three forms, the bytes of the form lying on both sides of the edge.
class BatchEquivalence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    contents_ = new std::string(generateIndex("--periodical=ZV --bytes=400K --seed=21"));
    const std::vector<std::size_t> starts = windowStarts(*contents_);
    const char* forms[] = {"edge", "\x82\x64\x82\x63\x82\x66\x82\x64", "EDGE"};  // ＥＤＧＥ
    for (std::size_t i = 1; i < starts.size(); ++i) {
      overwriteAround(*contents_, starts[i - 1] + kWindowReadBytes, forms[i % 3]);
    }
    edges_ = starts.size() - 1;
    dir_ = new TempDir;
    dir_->write("ZV.TXT", *contents_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete contents_;
  }

  static std::string path() { return dir_->file("ZV.TXT"); }

  static std::string* contents_;
  static std::size_t edges_;
  static TempDir* dir_;
};

std::string* BatchEquivalence::contents_ = nullptr;
std::size_t BatchEquivalence::edges_ = 0;
TempDir* BatchEquivalence::dir_ = nullptr;

constexpr MatchMode F = MatchMode::Folded;
constexpr MatchMode C = MatchMode::Exact;

struct KeywordCase {
  std::vector<std::pair<const char*, MatchMode>> keywords;  // UTF-8
};

TEST_F(BatchEquivalence, EveryKeywordSetGivesTheDialoguesHits) {
  ASSERT_GE(edges_, 5u);
  const KeywordCase cases[] = {
      // one keyword, its forms folded alike and exact apart
      {{{"コンピュータ", F}}},
      {{{"ｺﾝﾋﾟｭｰﾀ", F}}},
      {{{"こんぴゅーた", F}}},
      {{{"コンピュ－タ", F}}},
      {{{"コンピュータ", C}}},
      {{{"ｺﾝﾋﾟｭｰﾀ", C}}},
      {{{"cpu", F}}},
      {{{"ＣＰＵ", F}}},
      {{{"CPU", C}}},
      {{{"cpu", C}}},
      {{{"ゲーム", C}}},
      // at the record's end, and across a comma
      {{{"する。", C}}},
      {{{"ｽﾙ。", F}}},
      {{{",特集,", C}}},
      // across the window edges
      {{{"edge", F}}},
      {{{"EDGE", C}}},
      {{{"ｅｄｇｅ", F}}},
      // AND, each keyword in its own mode, common and rare in either order
      {{{"データ", F}, {"プログラム", F}}},
      {{{"コンピュータ", F}, {"CPU", C}}},
      {{{"CPU", C}, {"コンピュータ", F}}},
      {{{"。", C}, {"edge", F}}},
      {{{"edge", F}, {"する。", C}}},
      {{{"データ", F}, {"ｼｽﾃﾑ", C}, {"cpu", F}}},
      {{{"1", F}, {"9", F}, {"。", C}, {"デ", F}, {"ｰ", F}, {"ﾀ", F}}},
      {{{"ｺﾝﾋﾟｭｰﾀ", F}, {"ｺﾝﾋﾟｭｰﾀ", C}}},
  };
  for (const KeywordCase& c : cases) {
    std::vector<Keyword> keywords;
    std::string shown;
    for (const auto& [text, mode] : c.keywords) {
      keywords.push_back(Keyword{sjis(text), mode});
      shown += std::string(mode == F ? " /N " : " /C ") + text;
    }
    SCOPED_TRACE(shown);
    const std::vector<Found> dialogue = dialogueAnswer(path(), keywords);
    ASSERT_LT(dialogue.size(), kHitTableCapacity);
    EXPECT_EQ(batchAnswer(path(), *contents_, keywords), dialogue);
  }
}

// The table above compares like with like; these hold that its cases find what they are meant to.
TEST_F(BatchEquivalence, TheCasesFindWhatTheyAreMeantTo) {
  auto count = [](std::vector<std::pair<const char*, MatchMode>> given) {
    std::vector<Keyword> keywords;
    for (const auto& [text, mode] : given) keywords.push_back(Keyword{sjis(text), mode});
    return batchAnswer(path(), *contents_, keywords).size();
  };
  EXPECT_EQ(count({{"edge", F}}), edges_);
  EXPECT_EQ(count({{"EDGE", C}}), edges_ / 3);
  const std::size_t folded = count({{"コンピュータ", F}});
  EXPECT_EQ(count({{"ｺﾝﾋﾟｭｰﾀ", F}}), folded);
  EXPECT_EQ(count({{"こんぴゅーた", F}}), folded);
  EXPECT_GT(folded, count({{"コンピュータ", C}}));
  EXPECT_GT(count({{"コンピュータ", C}}), 0u);
  EXPECT_GT(count({{"cpu", F}}), count({{"CPU", C}}));
  EXPECT_GT(count({{"CPU", C}}), 0u);
  EXPECT_GT(count({{"する。", C}}), 0u);
  EXPECT_GT(count({{"データ", F}, {"ｼｽﾃﾑ", C}, {"cpu", F}}), 0u);
}

}  // namespace
}  // namespace mokuji::testing
