// A terminal resized while the program runs: the current screen is drawn again, and while the
// terminal is smaller than 80 x 24 line 1 of every screen says so instead of showing the place.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PtySession;
using testing::TempDir;
using testing::Wiring;

const std::string kIndex =
    "1990,4,first kw,sub,kind,1,2,Sato\r\n"
    "1991,5,second kw,sub,kind,3,4,Suzuki\r\n";
const std::string kNote = "\x1b[1;1H画面は８０桁２４行以上が必要です";
const std::string kPrompt = "\x1b[2J\x1b[8;24Hキーワードを入力して下さい。";

Invocation invocation(const TempDir& dir) {
  return Invocation{
      {"--color=never", "MK.TXT", "/n"}, {"LC_ALL=C.UTF-8", "TERM=xterm"}, dir.path()};
}

TEST(Resize, RedrawsTheScreenWithTheNoteWhileTooSmall) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  PtySession session(invocation(dir));
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type("x");
  ASSERT_TRUE(session.readUntil(kPrompt, got));
  session.type("kw");
  ASSERT_TRUE(session.readUntil("kw", got));

  session.resize(30, 100);  // larger: the same screen again
  ASSERT_TRUE(session.readUntil(kPrompt + "kw", got));
  EXPECT_EQ(got, kPrompt + "kw");

  session.resize(20, 60);  // too small: the note after the clear
  const std::string small = "\x1b[2J" + kNote + "\x1b[8;24Hキーワードを入力して下さい。kw";
  ASSERT_TRUE(session.readUntil(small, got));
  EXPECT_EQ(got, small);

  // Every screen has it while the terminal stays small, and the record screen has no place.
  session.type("\r\r");
  ASSERT_TRUE(session.readUntil("終了（e）", got));
  EXPECT_EQ(got.find("\x1b[2J\x1b[2;0H"), std::string::npos);
  EXPECT_NE(got.find("\x1b[2J" + kNote + "\x1b[2;0H"), std::string::npos);
  EXPECT_EQ(got.find("\x1b[1;74H"), std::string::npos);

  session.resize(24, 80);  // large enough again: no note
  ASSERT_TRUE(session.readUntil("終了（e）", got));
  EXPECT_EQ(got.find(kNote), std::string::npos);
  EXPECT_EQ(got.rfind("\x1b[2J\x1b[2;0H", 0), 0u);
  session.type("n");  // the place is back on the next screen
  ASSERT_TRUE(session.readUntil("\x1b[1;74H２／２", got));
  EXPECT_EQ(got.find(kNote), std::string::npos);

  session.resize(24, 79);  // too narrow: the redraw leaves the place out
  ASSERT_TRUE(session.readUntil("終了（e）", got));
  EXPECT_NE(got.find(kNote), std::string::npos);
  EXPECT_EQ(got.find("\x1b[1;74H"), std::string::npos);
  EXPECT_NE(got.find("second"), std::string::npos);
  session.type("q");
  ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
  session.type("n");
  EXPECT_EQ(session.waitForEnd(), 78);
}

// Too small from the start: the title screen already says so; the program goes on.
TEST(Resize, TooSmallAtTheStart) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  PtySession session(invocation(dir), Wiring::OneTerminal, 23, 80);
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  EXPECT_EQ(got.rfind("\x1b[2J" + kNote + "\x1b[8;24H", 0), 0u);
  session.type("x");
  ASSERT_TRUE(session.readUntil("キーワードを入力して下さい。", got));
  EXPECT_EQ(got, "\x1b[2J" + kNote + "\x1b[8;24Hキーワードを入力して下さい。");
}

}  // namespace
}  // namespace mokuji
