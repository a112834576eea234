// The reading list of the real program, written to a file so that its pages can be counted: the
// batch search's --print and the record screen's a give the same list byte for byte; pages of 53
// lines, each ending in its number, a form feed between them; the heading on the first page; no
// record split across pages; nothing on standard output; no job when nothing matched; a full hit
// table said in the heading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::TempDir;

constexpr const char* kPlanted = "835B8393837D8343";  // ゼンマイ
const std::string kKeyword = "\x83\x5b\x83\x93\x83\x7d\x83\x43";

testing::PipedResult runIn(const TempDir& dir, std::vector<std::string> args,
                           std::string_view keys = {}) {
  args.insert(args.begin(), "--encoding=shift_jis");
  return testing::runPiped(
      Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()}, keys);
}

std::vector<std::string> split(const std::string& text, const std::string& at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(at, start)) != std::string::npos;
       start = found + at.size()) {
    parts.push_back(text.substr(start, found - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Shift-JIS of the labels and texts looked for.
const std::string kYearLabel =
    "\x94\xad\x81\x40\x81\x40\x8d\x73\x81\x40\x81\x40\x94\x4e";  // 発　　行　　年
const std::string kSummaryLabel =
    "\x8a\x54\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x97\x76";  // 概　　　　　要
const std::string kHitsLabel =
    "\x8a\x59\x81\x40\x93\x96\x81\x40\x8c\x8f\x81\x40\x90\x94";  // 該　当　件　数

class ReadingList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Fifty hits among 120 records of ZV, whose summaries wrap to different lengths.
    dir_->write("ZV.TXT",
                testing::generateIndex(std::string("--periodical=ZV --records=120 --seed=5 "
                                                   "--plant-hex=") +
                                       kPlanted + ":50"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
};
TempDir* ReadingList::dir_ = nullptr;

TEST_F(ReadingList, PagesOfFiftyThreeLinesNumberedWithNoRecordSplit) {
  const testing::PipedResult r =
      runIn(*dir_, {"--print", "--printer=list.txt", "-e", kKeyword, "ZV.TXT"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string list = dir_->read("list.txt");
  ASSERT_FALSE(list.empty());
  // The file gets the terminal's encoding with CR LF, a form feed between pages.
  const std::vector<std::string> pages = split(list, "\f");
  ASSERT_GE(pages.size(), 5u);
  std::size_t records = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const bool last = i + 1 == pages.size();
    std::vector<std::string> lines = split(pages[i], "\r\n");
    if (last) {
      ASSERT_EQ(lines.back(), "") << "the last page ends in a line end";
      lines.pop_back();
    }
    ASSERT_EQ(lines.size(), 53u);
    EXPECT_EQ(lines[51], "");
    EXPECT_EQ(lines[52], std::string(36, ' ') + "- " + std::to_string(i + 1) + " -");
    // Every record that begins on the page ends on it: its year and its summary are both here.
    EXPECT_EQ(countOf(pages[i], kYearLabel), countOf(pages[i], kSummaryLabel));
    EXPECT_EQ(pages[i].find(kHitsLabel) != std::string::npos, i == 0) << "the heading";
    records += countOf(pages[i], kYearLabel);
  }
  EXPECT_EQ(records, 50u);
  // The heading: the periodical's title, the keyword, the count.
  EXPECT_EQ(
      pages[0].rfind("\x83\x5d\x83\x94\x83\x46\x83\x8b\x83\x4a\x81\x40\x91\x8d\x96\xda\x8e\x9f", 0),
      0u);
  EXPECT_NE(pages[0].find(kHitsLabel + "\x81\x40\x81\x46\x81\x40"
                                       "50\x8c\x8f\r\n"),
            std::string::npos);
  EXPECT_NE(pages[0].find("\"" + kKeyword + "\""), std::string::npos);

  // The record screen's a gives the same list: Enter at the title, the keyword, Enter to browse.
  const testing::PipedResult dialogue =
      runIn(*dir_, {"--printer=dialogue.txt", "ZV.TXT", "/n"}, "\n" + kKeyword + "\n\naen");
  EXPECT_EQ(dialogue.code, 78);
  EXPECT_TRUE(dir_->read("dialogue.txt") == list) << "the dialogue's list differs";
}

TEST_F(ReadingList, NoHitNoJobAndNoFile) {
  const testing::PipedResult r =
      runIn(*dir_, {"--print", "--printer=none.txt", "-e", "\x82\xa0\x82\xa0\x82\xa0", "ZV.TXT"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir_->file("none.txt")));
}

// A list that did not go out is status 2 with the reason on standard error, and leaves no PDF.
TEST_F(ReadingList, AFailedListSaysWhy) {
  const testing::PipedResult command =
      runIn(*dir_, {"--print", "--printer=|cat > /dev/null; exit 3", "-e", kKeyword, "ZV.TXT"});
  EXPECT_EQ(command.code, 2);
  EXPECT_EQ(command.out, "");
  EXPECT_EQ(command.err, "mokuji: print: the print command exited with status 3\n");
  if (std::system("command -v paps > /dev/null && command -v ps2pdf > /dev/null") == 0) {
    const testing::PipedResult pdf =
        runIn(*dir_, {"--print-to=no-such-folder/list.pdf", "-e", kKeyword, "ZV.TXT"});
    EXPECT_EQ(pdf.code, 2);
    EXPECT_EQ(pdf.err.rfind("mokuji: no-such-folder/list.pdf: ", 0), 0u) << pdf.err;
    EXPECT_FALSE(std::filesystem::exists(dir_->file("no-such-folder")));
  }
}

TEST_F(ReadingList, AFullHitTableIsSaidInTheHeading) {
  TempDir dir;
  dir.write("OM.TXT", testing::generateIndex(std::string("--periodical=OM --records=10001 --seed=2 "
                                                         "--plant-hex=") +
                                             kPlanted + ":10001"));
  // The table-full notice waits for a key before the count.
  const testing::PipedResult r =
      runIn(dir, {"--printer=full.txt", "OM.TXT", "/n"}, "\n" + kKeyword + "\n \naen");
  EXPECT_EQ(r.code, 78);
  const std::string list = dir.read("full.txt");
  EXPECT_NE(list.find(kHitsLabel + "\x81\x40\x81\x46\x81\x40"
                                   "10000\x8c\x8f\x81\x69"),
            std::string::npos)
      << list.substr(0, 400);
  EXPECT_EQ(countOf(list, kYearLabel), 10000u);
}

}  // namespace
}  // namespace mokuji
