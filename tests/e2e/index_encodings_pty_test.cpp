// A UTF-8 index on a UTF-8 terminal: its text as the file has it (〜 stays 〜, a character CP932
// cannot hold is itself) and laid out in the columns the terminal gives it, checked on a terminal
// emulator's own screen (tmux); and the bad-name notice, which on a terminal says what an index
// name is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PtySession;
using testing::TempDir;

TEST(Utf8IndexOnATerminal, ShowsTheTextAsTheFileHasIt) {
  TempDir dir;
  dir.write("names.csv", "2001,1,波〜浪𠮷,sub,k,1,2,森鷗外\r\n2001,2,other,sub,k,1,2,x\r\n");
  PtySession session(Invocation{{"--color=never", "--periodical=MK", "names.csv", "/n"},
                                {"LC_ALL=C.UTF-8", "TERM=xterm"},
                                dir.path()});
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type("x〜");
  ASSERT_TRUE(session.readUntil("〜", got));  // the echo is the character typed
  session.type("\r");
  ASSERT_TRUE(session.readUntil("［y/n(CR)］", got));
  EXPECT_NE(got.find("１件"), std::string::npos);
  session.type("\r");
  ASSERT_TRUE(session.readUntil("終了（e）", got));
  EXPECT_NE(got.find("\"〜\""), std::string::npos);
  EXPECT_NE(got.find("波〜浪𠮷"), std::string::npos);
  EXPECT_NE(got.find("森鷗外"), std::string::npos);
  session.type("en");
  EXPECT_EQ(session.waitForEnd(), 78);
}

TEST(Utf8IndexOnATerminal, ABadNameSaysWhatAnIndexNameIs) {
  TempDir dir;
  dir.write("export.csv", "2001,1,x,,,1,1,x\r\n");
  PtySession session(
      Invocation{{"export.csv", "/n"}, {"LC_ALL=C.UTF-8", "TERM=xterm"}, dir.path()});
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("--periodical", got));
  EXPECT_NE(got.find("ファイル名が不正です。"), std::string::npos);
  EXPECT_NE(got.find("\x1b[24;1H索引の名前は末尾が ZV/MK/PW/DG/OM.TXT。他の名前は --periodical=ZV "
                     "等で開けます"),
            std::string::npos);
  session.hangUp();
}

// tmux's screen: a field of characters CP932 cannot hold wraps where its 〓 twin would (each
// takes two columns), and the label column stays clear.
TEST(Utf8IndexOnATerminal, WideCharactersTakeTheirColumns) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string title;
  for (int i = 0; i < 30; ++i) title += "𠮷";
  dir.write("wide.csv", "2001,1," + title + ",sub,k,1,2,x\r\n");
  const std::string socket = dir.file("tmux");
  auto tmux = [&](const std::string& args) {
    return system(("tmux -S '" + socket + "' " + args + " >/dev/null 2>&1").c_str());
  };
  auto capture = [&]() {
    std::string screen;
    FILE* pane = popen(("tmux -S '" + socket + "' capture-pane -p").c_str(), "r");
    if (pane == nullptr) return screen;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pane)) > 0;) screen.append(buffer, n);
    pclose(pane);
    return screen;
  };
  auto waitFor = [&](const std::string& text) {
    std::string screen;
    for (int i = 0; i < 100; ++i) {
      screen = capture();
      if (screen.find(text) != std::string::npos) break;
      usleep(30 * 1000);
    }
    return screen;
  };
  ASSERT_EQ(tmux("-u -f /dev/null new-session -d -x 80 -y 24 'cd \"" + dir.path() +
                 "\" && env LC_ALL=C.UTF-8 TERM=xterm " + MOKUJI_BINARY +
                 " --periodical=MK wide.csv /c'"),
            0);
  waitFor("何かキーを押して下さい");
  tmux("send-keys x");
  waitFor("キーワードを入力して下さい。");
  tmux("send-keys -l 'sub'");
  tmux("send-keys Enter");
  waitFor("［y/n(CR)］");
  tmux("send-keys Enter");
  const std::string screen = waitFor("終了（e）");
  std::string first;
  for (int i = 0; i < 29; ++i) first += "𠮷";
  EXPECT_NE(screen.find("メインタイトル　：　" + first + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n　　　　　　　　　　𠮷\n"), std::string::npos) << screen;
  tmux("kill-server");
}

}  // namespace
}  // namespace mokuji
