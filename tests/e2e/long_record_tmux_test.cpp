// A record taller than the screen on a terminal emulator's own screen (tmux), at 80 x 24 and
// 80 x 40: read part by part with Space and back with Page Up, no line lost, repeated or written
// over, the menu on the last row but one; and a resize from 60 x 20 to 120 x 40 on a record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux_support.hpp"

namespace mokuji {
namespace {

using testing::displayColumns;
using testing::TempDir;
using testing::TmuxScreen;

const std::string kMenu = "次の表示（n/CR）・１つ前の表示（b）・プリンター出力(p)・終了（e）";
const std::string kMore = "続き(SP)";

// Three records of periodical 1 (the summary shown), each holding "kw"; the second's summary is
// 330 numbered tokens of seven bytes ("<123漢>"): over 32 lines of fields at 80 columns.
std::string tallIndex() {
  std::string summary;
  for (int i = 0; i < 330; ++i) summary += "<" + std::to_string(1000 + i).substr(1) + "\x8a\xbf>";
  return "1990,4,first kw,sub,kind,1,2,Sato,short\r\n"
         "1991,5,tall kw,sub,kind,3,4,Suzuki," +
         summary +
         "\r\n"
         "1992,6,third kw,sub,kind,5,6,Tanaka,short\r\n";
}

class LongRecordTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    dir.write("ZV.TXT", tallIndex());
  }

  // Starts at the size and shows the second hit.
  std::vector<std::string> showTall(unsigned columns, unsigned rows) {
    screen.reset();
    screen = std::make_unique<TmuxScreen>(
        dir, std::to_string(++runs), columns, rows,
        "env LC_ALL=C.UTF-8 TERM=xterm " + std::string(MOKUJI_BINARY) + " ZV.TXT /n");
    if (!screen->started()) return {};
    screen->waitFor("何かキーを押して下さい");
    screen->type("x");
    screen->waitFor("キーワードを入力して下さい");
    screen->type("kw");
    screen->keys("Enter");
    screen->waitFor("追加しますか");
    screen->keys("Enter");
    screen->waitFor("Sato");
    screen->type("n");
    // A small terminal has no place; the record scrolls by and the menu line comes last.
    if (columns < 80 || rows < 24) {
      screen->waitFor("<329");
      return screen->waitFor("終了（e）");
    }
    return screen->waitFor("２／３");
  }

  // The rows of fields of a screen: from row 6 to the row above the warning line.
  static std::vector<std::string> fieldRows(const std::vector<std::string>& lines) {
    return std::vector<std::string>(lines.begin() + 5, lines.end() - 3);
  }

  TempDir dir;
  std::unique_ptr<TmuxScreen> screen;
  int runs = 0;
};

TEST_F(LongRecordTmux, ReadWholeBySpaceAtEightyByTwentyFourAndForty) {
  // The long screen the parts must add up to: the record whole on a terminal tall enough.
  std::vector<std::string> whole = fieldRows(showTall(80, 100));
  ASSERT_FALSE(whole.empty());
  while (!whole.empty() && whole.back().empty()) whole.pop_back();
  ASSERT_GT(whole.size(), 32u);
  EXPECT_NE(whole.back().find("<329漢>"), std::string::npos);

  for (const unsigned rows : {24u, 40u}) {
    SCOPED_TRACE(rows);
    std::vector<std::string> lines = showTall(80, rows);
    ASSERT_EQ(lines.size(), rows);
    const std::size_t perPart = rows - 8;
    const std::size_t parts = (whole.size() + perPart - 1) / perPart;
    std::vector<std::vector<std::string>> seen;
    for (std::size_t p = 0; p < parts; ++p) {
      SCOPED_TRACE("part " + std::to_string(p));
      if (p > 0) {
        screen->keys("Space");
        lines = screen->waitFor(whole[p * perPart]);
      }
      ASSERT_EQ(lines.size(), rows);
      EXPECT_TRUE(lines[0].ends_with("２／３"));
      EXPECT_EQ(lines[1], "検索キーワード　：　\"kw\"");
      EXPECT_EQ(lines[rows - 2], (p + 1 < parts ? kMore + " " : std::string(9, ' ')) + kMenu);
      EXPECT_EQ(lines[rows - 3], "");
      EXPECT_EQ(lines[rows - 1], "");
      seen.push_back(fieldRows(lines));
    }
    std::vector<std::string> joined;
    for (const auto& part : seen) joined.insert(joined.end(), part.begin(), part.end());
    while (!joined.empty() && joined.back().empty()) joined.pop_back();
    EXPECT_EQ(joined, whole);

    // Back with Page Up, part by part, to the first; once more: the first hit.
    for (std::size_t p = parts - 1; p-- > 0;) {
      screen->keys("PPage");
      lines = screen->waitFor(whole[p * perPart]);
      EXPECT_EQ(fieldRows(lines), seen[p]);
    }
    screen->keys("PPage");
    lines = screen->waitFor("１／３");
    EXPECT_NE(lines[5].find("1990"), std::string::npos);
    // Space past the last part of the tall record: the next hit.
    screen->keys("Space");
    screen->waitFor("２／３");
    for (std::size_t p = 0; p < parts; ++p) screen->keys("Space");
    lines = screen->waitFor("３／３");
    EXPECT_NE(lines[5].find("1992"), std::string::npos);
  }
}

// A record drawn while the terminal was 60 x 20 (the small-screen note, the record whole) is
// drawn again at once when it grows to 120 x 40: the place on line 1 ending in column 119, the
// menu on row 39, field lines of 98 bytes.
TEST_F(LongRecordTmux, AResizeFromSixtyByTwentyToOneHundredTwentyByForty) {
  std::vector<std::string> lines = showTall(60, 20);
  EXPECT_FALSE(TmuxScreen::holds(lines, "２／３"));
  screen->resize(120, 40);
  lines = screen->waitFor("２／３");
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_TRUE(lines[0].ends_with("２／３"));
  EXPECT_EQ(displayColumns(lines[0]), 119u);
  EXPECT_EQ(lines[1], "検索キーワード　：　\"kw\"");
  EXPECT_NE(lines[5].find("1991"), std::string::npos);
  EXPECT_EQ(lines[38].find(kMenu), 9u);
  // A field line of the summary: the label or the indent, then 98 bytes (the tokens' kanji
  // shown in two columns), ending by column 119.
  for (std::size_t r = 5; r < 37; ++r) EXPECT_LE(displayColumns(lines[r]), 119u) << r;
  EXPECT_GE(displayColumns(lines[14]), 20u + 98u);
}

}  // namespace
}  // namespace mokuji
