// The hit list on a terminal emulator's own screen (tmux): its rows at 80 x 24 and 200 x 60,
// wide characters cut at the title's edge, the marked row in reverse video or with ">", every
// key at both ends, a hit opened by its number, the way to the record and back, printing from
// the list, and a resize; and the walk a user takes through the bundled samples.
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

constexpr std::size_t kHits = 268;
const std::string kKanjiSjis = "\x8a\xbf";  // 漢
const std::string kKanji = "漢";

// 268 records of periodical 2, each holding "kw": a title of "kwNNN-" and eighty kanji, so that
// a two-column character crosses the title's last column at 80 and at 200 columns.
std::string listIndex() {
  std::string file;
  for (std::size_t n = 1; n <= kHits; ++n) {
    const std::string number = std::to_string(1000 + n).substr(1);
    std::string title = "kw" + number + "-";
    for (int i = 0; i < 80; ++i) title += kKanjiSjis;
    file +=
        std::to_string(1900 + n % 100) + ",4," + title + ",sub,kind,1,2,Author" + number + "\r\n";
  }
  return file;
}

// Full-width digits of n, as the place writes them.
std::string fullWidth(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (char d : digits) {
    out += "\xef\xbc";
    out += static_cast<char>(0x90 + (d - '0'));
  }
  return out;
}
std::string place(std::size_t k) { return fullWidth(k) + "／" + fullWidth(kHits); }

class HitListTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    dir.write("MK.TXT", listIndex());
  }

  // Starts the program at the size, searches for kw and shows the list with l.
  void openList(unsigned columns, unsigned rows, const std::string& options = "") {
    // The server before goes first: a server told to end may linger, so each has its own name.
    screen.reset();
    screen =
        std::make_unique<TmuxScreen>(dir, std::to_string(++runs), columns, rows,
                                     "env LC_ALL=C.UTF-8 TERM=xterm " + std::string(MOKUJI_BINARY) +
                                         " " + options + " --printer=paper.txt MK.TXT /n");
    ASSERT_TRUE(screen->started());
    screen->waitFor("何かキーを押して下さい");
    screen->type("x");
    screen->waitFor("キーワードを入力して下さい");
    screen->type("kw");
    screen->keys("Enter");
    // The question is laid out for 80 columns: a narrower terminal wraps it.
    const std::vector<std::string> asked = screen->waitFor("追加しますか");
    if (columns >= 80) {
      ASSERT_TRUE(
          TmuxScreen::holds(asked, "検索キーワードを追加しますか？ ［y/n(CR)］　一覧表示（l）"));
    }
    screen->type("l");
    screen->waitFor(place(1));
  }

  TempDir dir;
  std::unique_ptr<TmuxScreen> screen;
  int runs = 0;
};

// Rows over the whole terminal: a header with the keywords and the place, then one hit a row
// up to the last line but one, the keys on the last; every row ends by the last column but one,
// the title cut before the kanji that would cross its last column, the author's column the same
// on every row.
TEST_F(HitListTmux, RowsAtEightyByTwentyFourAndTwoHundredBySixty) {
  const struct {
    unsigned columns;
    unsigned rows;
    std::size_t title;   // the title's columns
    std::size_t author;  // the author's first column
  } sizes[] = {{80, 24, 39, 64}, {200, 60, 151, 176}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    openList(size.columns, size.rows);
    const std::vector<std::string> lines = screen->waitFor(place(1));
    ASSERT_EQ(lines.size(), size.rows);
    EXPECT_EQ(lines[0].rfind("検索キーワード　：　\"kw\"", 0), 0u);
    EXPECT_EQ(displayColumns(lines[0]), size.columns - 1);
    EXPECT_TRUE(lines[0].ends_with(place(1)));
    for (std::size_t r = 1; r + 1 < size.rows; ++r) {
      const std::string& line = lines[r];
      const std::string number = std::to_string(1000 + r).substr(1);
      SCOPED_TRACE(line);
      EXPECT_LE(displayColumns(line), size.columns - 1);
      // The number right-aligned in three columns after the marker's column.
      // The marked row is in reverse video, with a blank first column.
      const std::string head = std::string(" ") + std::string(3 - std::to_string(r).size(), ' ') +
                               std::to_string(r) + " " + std::to_string(1900 + r % 100) +
                               "     4        kw" + number + "-";
      EXPECT_EQ(line.rfind(head, 0), 0u);
      const std::size_t author = line.find("Author" + number);
      ASSERT_NE(author, std::string::npos);
      EXPECT_EQ(displayColumns(line.substr(0, author)) + 1, size.author);
      // The kanji that fit the title's columns, then one space (the next would cross), the gap.
      const std::size_t kanji = (size.title - 6) / 2;
      std::string title = "kw" + number + "-";
      for (std::size_t i = 0; i < kanji; ++i) title += kKanji;
      EXPECT_NE(line.find(title + "  Author"), std::string::npos);
    }
    EXPECT_EQ(lines[size.rows - 1],
              "移動(↑↓ PgUp PgDn Home End)・表示(CR)・番号(数字 CR)・印刷(p)・終了(e)");
  }
}

// With colour the current row alone is in reverse video; without (--color=never) a ">" in its
// first column marks it instead.
TEST_F(HitListTmux, ReverseVideoOrTheMarker) {
  openList(80, 24);
  screen->keys("Down");
  std::vector<std::string> lines = screen->waitFor(place(2), true);
  ASSERT_EQ(lines.size(), 24u);
  for (std::size_t r = 1; r < 23; ++r) {
    EXPECT_EQ(lines[r].find("\x1b[7m") != std::string::npos, r == 2) << r;
    EXPECT_NE(lines[r].rfind(">", 0), 0u);
  }
  openList(80, 24, "--color=never");
  screen->keys("Down");
  lines = screen->waitFor(place(2), true);
  for (std::size_t r = 1; r < 23; ++r) {
    EXPECT_EQ(lines[r].find("\x1b[7m"), std::string::npos) << r;
    EXPECT_EQ(lines[r].rfind(">", 0) == 0, r == 2) << r;
  }
}

// Every key, at both ends: the place on the header says where the mark is, and the first row
// which hit it shows.
TEST_F(HitListTmux, EveryKeyAtBothEnds) {
  openList(80, 24, "--color=never");
  const struct {
    const char* keys;
    std::size_t current;
    std::size_t top;
  } steps[] = {
      {"Up", 1, 1},      {"k", 1, 1},        {"PPage", 1, 1},   {"Home", 1, 1},
      {"Down", 2, 1},    {"j", 3, 1},        {"NPage", 25, 23}, {"NPage", 47, 45},
      {"End", 268, 247}, {"Down", 268, 247}, {"j", 268, 247},   {"NPage", 268, 247},
      {"End", 268, 247}, {"Up", 267, 247},   {"k", 266, 247},   {"PPage", 244, 225},
      {"Home", 1, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.keys) + " to " + std::to_string(step.current));
    screen->keys(step.keys);
    const std::vector<std::string> lines = screen->waitFor(place(step.current));
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_TRUE(lines[0].ends_with(place(step.current)));
    const std::string top = std::to_string(step.top);
    EXPECT_EQ(lines[1].substr(1, 4), std::string(3 - top.size(), ' ') + top + " ");
    const std::size_t row = step.current - step.top + 1;
    EXPECT_EQ(lines[row].rfind(">", 0), 0u);
  }
}

// 2 0 Enter opens hit 20 with the digits on the last line while typed; l comes back to the list
// at hit 20, Left likewise; p prints the marked hit and the list stays; 0 and a number above the
// count move nothing; e ends browsing into the again question on a screen of its own.
TEST_F(HitListTmux, JumpOpenComeBackAndPrint) {
  openList(80, 24, "--color=never");
  screen->keys("NPage NPage");
  screen->waitFor(place(45));
  screen->type("20");
  std::vector<std::string> lines = screen->waitFor("番号：20");
  EXPECT_EQ(lines[23], "番号：20　表示(CR)・訂正(BS)");
  screen->keys("Enter");
  lines = screen->waitFor("メインタイトル");
  EXPECT_TRUE(lines[0].ends_with(place(20)));
  EXPECT_NE(lines[7].find("kw020-"), std::string::npos);
  EXPECT_NE(lines[22].find("次の表示（n/CR）"), std::string::npos);
  screen->type("l");
  lines = screen->waitFor("移動(↑↓");
  EXPECT_TRUE(lines[0].ends_with(place(20)));
  std::size_t marked = 0;
  for (std::size_t r = 1; r < 23; ++r) {
    if (lines[r].rfind(">", 0) == 0) marked = r;
  }
  ASSERT_NE(marked, 0u);
  EXPECT_NE(lines[marked].find("kw020-"), std::string::npos);

  screen->keys("Down Right");
  lines = screen->waitFor("メインタイトル");
  EXPECT_TRUE(lines[0].ends_with(place(21)));
  screen->keys("Left");
  lines = screen->waitFor("移動(↑↓");
  EXPECT_TRUE(lines[0].ends_with(place(21)));

  screen->type("p");
  lines = screen->waitFor("移動(↑↓");
  for (int i = 0; i < 100 && dir.read("paper.txt").empty(); ++i) usleep(20 * 1000);
  EXPECT_NE(dir.read("paper.txt").find("kw021-"), std::string::npos);
  EXPECT_TRUE(lines[0].ends_with(place(21)));

  screen->type("0");
  screen->keys("Enter");
  screen->type("999");
  screen->keys("Enter");
  lines = screen->waitFor("移動(↑↓");
  EXPECT_TRUE(lines[0].ends_with(place(21)));

  screen->type("e");
  lines = screen->waitFor("もう一度検索を行ないますか");
  for (std::size_t r = 0; r < lines.size(); ++r) {
    if (r != 22) {
      EXPECT_EQ(lines[r], "") << r;
    }
  }
  EXPECT_NE(lines[22].find("もう一度検索を行ないますか［y(CR)/n］"), std::string::npos);
}

// A resize from 60 x 20 to 120 x 40: the list is drawn at once for each size, under the
// small-screen note while small, with the header on line 1 once the size fits.
TEST_F(HitListTmux, AResizeDrawsTheListForTheNewSize) {
  openList(60, 20);
  std::vector<std::string> lines = screen->waitFor(place(1));
  EXPECT_EQ(lines[0], "画面は８０桁２４行以上が必要です");
  EXPECT_TRUE(lines[1].ends_with(place(1)));
  EXPECT_EQ(displayColumns(lines[1]), 59u);
  screen->resize(120, 40);
  lines = screen->waitFor("移動(↑↓ PgUp PgDn Home End)・表示(CR)・番号(数字 CR)・印刷(p)・終了(e)");
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_TRUE(lines[0].ends_with(place(1)));
  EXPECT_EQ(displayColumns(lines[0]), 119u);
  EXPECT_NE(lines[38].find("kw038-"), std::string::npos);
  EXPECT_EQ(lines[39].rfind("移動(↑↓", 0), 0u);
}

// The walk of a user through the bundled samples at 80 x 24: a search with many hits, its list
// with l, two Page Downs past 30 hits, 2 0 Enter to hit 20, l back to the list at hit 20.
TEST(HitListSamples, TheWalkThroughTheSamples) {
  if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxScreen screen(dir, "samples", 80, 24,
                    "cd '" + std::string(MOKUJI_SOURCE_DIR) +
                        "/samples' && env LC_ALL=C.UTF-8 TERM=xterm " + MOKUJI_BINARY +
                        " ZV.TXT /n");
  ASSERT_TRUE(screen.started());
  screen.waitFor("何かキーを押して下さい");
  screen.type("x");
  screen.waitFor("キーワードを入力して下さい");
  screen.type("コンピュータ");
  screen.keys("Enter");
  screen.waitFor("一覧表示（l）");
  screen.type("l");
  std::vector<std::string> lines = screen.waitFor("移動(↑↓");
  const std::string first = lines[0];
  const std::size_t slash = first.rfind("／");
  ASSERT_NE(slash, std::string::npos);
  const std::string total = first.substr(slash);  // "／" and the count
  EXPECT_TRUE(first.ends_with(fullWidth(1) + total));
  screen.keys("NPage NPage");
  lines = screen.waitFor(fullWidth(45) + total);
  EXPECT_TRUE(lines[0].ends_with(fullWidth(45) + total));
  screen.type("20");
  screen.keys("Enter");
  lines = screen.waitFor("メインタイトル");
  EXPECT_TRUE(lines[0].ends_with(fullWidth(20) + total));
  screen.type("l");
  lines = screen.waitFor("移動(↑↓");
  EXPECT_TRUE(lines[0].ends_with(fullWidth(20) + total));
  const std::vector<std::string> shown = screen.lines(true);
  std::size_t reversed = 0;
  for (std::size_t r = 0; r < shown.size(); ++r) {
    if (shown[r].find("\x1b[7m") != std::string::npos) reversed = r;
  }
  ASSERT_NE(reversed, 0u);
  EXPECT_EQ(lines[reversed].substr(0, 4), "  20");
}

}  // namespace
}  // namespace mokuji
