// The record screen in a real terminal: the special keys of browsing at both ends, the hit's place
// on line 1, the keywords in reverse video as --color, NO_COLOR and TERM decide (and never on
// paper), and Backspace checked on a terminal emulator's own screen (tmux).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PtySession;
using testing::TempDir;

// Three records of periodical 2, each holding "kw"; the second in full-width letters.
const std::string kIndex =
    "1990,4,first kw,sub,kind,1,2,Sato\r\n"
    "1991,5,second \x82\x8b\x82\x97,sub,kind,3,4,Suzuki\r\n"
    "1992,6,third kw,sub,kind,5,6,Tanaka\r\n";

const std::string kBack = "\x1b[23;75H";  // where the menu line leaves the cursor
std::string place(const char* k) { return std::string("\x1b[1;74H") + k + "／３" + kBack; }
const std::string kLastWarning = "該当する最終レコードです。";
const std::string kFirstWarning = "該当する先頭レコードです。";

class RecordScreenPty : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args, std::vector<std::string> env) {
    dir.write("MK.TXT", kIndex);
    args.push_back("MK.TXT");
    args.push_back("/n");
    session = std::make_unique<PtySession>(Invocation{args, env, dir.path()});
    ASSERT_TRUE(session->started());
    std::string got;
    ASSERT_TRUE(session->readUntil("何かキーを押して下さい", got));
    session->type("xkw\r");
    ASSERT_TRUE(session->readUntil("［y/n(CR)］", got));
    session->type("\r");
    ASSERT_TRUE(session->readUntil("終了（e）", got));
    first = got;
  }
  void start() { start({}, {"LC_ALL=C.UTF-8", "TERM=xterm"}); }

  TempDir dir;
  std::unique_ptr<PtySession> session;
  std::string first;  // the first record screen
};

// Each key, in the forms terminals send, at both ends: what it shows and the place after it.
TEST_F(RecordScreenPty, SpecialKeysAtBothEndsWithThePlace) {
  start();
  EXPECT_NE(first.find("first"), std::string::npos);
  EXPECT_NE(first.find(place("１")), std::string::npos);
  const struct {
    const char* name;
    const char* keys;
    const char* shows;  // a text of the screen or warning that follows
    const char* place;
  } steps[] = {
      {"Down", "\x1b[B", "second", "２"},
      {"Page Down", "\x1b[6~", "third", "３"},
      {"Down (SS3) on the last", "\x1bOB", "最終", "３"},
      {"End on the last", "\x1b[F", "最終", "３"},
      {"Home", "\x1b[H", "first", "１"},
      {"Home (VT) on the first", "\x1b[1~", "先頭", "１"},
      {"Up on the first", "\x1b[A", "先頭", "１"},
      {"Page Up on the first", "\x1b[5~", "先頭", "１"},
      {"End (VT)", "\x1b[4~", "third", "３"},
      {"Page Up", "\x1b[5~", "second", "２"},
      {"Up (SS3)", "\x1bOA", "first", "１"},
      {"End (SS3)", "\x1bOF", "third", "３"},
      {"Home (SS3)", "\x1bOH", "first", "１"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    session->type(step.keys);
    std::string got;
    ASSERT_TRUE(session->readUntil(place(step.place), got));
    EXPECT_NE(got.find(step.shows), std::string::npos);
  }
  // Modified arrows, function keys and Alt with an arrow stay swallowed.
  session->type("\x1b[1;5B\x1b[15~\x1bOP\x1b\x1b[B");
  EXPECT_EQ(session->readQuietly(300), "");
  session->type("q");
  std::string got;
  ASSERT_TRUE(session->readUntil("もう一度検索を行ないますか", got));
  session->type("n");
  EXPECT_EQ(session->waitForEnd(), 78);
}

// After a print the redraw carries the place again; the paper never carries it, nor any mark.
TEST_F(RecordScreenPty, PlaceAfterAPrintAndNothingOfItOnPaper) {
  const std::string paper = dir.file("paper.txt");
  start({"--printer=" + paper}, {"LC_ALL=C.UTF-8", "TERM=xterm"});
  EXPECT_NE(first.find("\x1b[7mkw\x1b[27m"), std::string::npos);
  session->type("\x1b[B");
  std::string got;
  ASSERT_TRUE(session->readUntil(place("２"), got));
  session->type("p");
  ASSERT_TRUE(session->readUntil(place("２"), got));
  EXPECT_NE(got.find("\x1b[7mｋｗ\x1b[27m"), std::string::npos);  // the folded match
  session->type("e");
  ASSERT_TRUE(session->readUntil("もう一度検索を行ないますか", got));
  session->type("n");
  EXPECT_EQ(session->waitForEnd(), 78);
  const std::string printed = dir.read("paper.txt");
  EXPECT_NE(printed.find("second ｋｗ\r\n"), std::string::npos);
  EXPECT_EQ(printed.find('\x1b'), std::string::npos);
  EXPECT_EQ(printed.find("３"), std::string::npos);
}

// a on a terminal prints every hit as one list, the same as through a pipe, and the redraw is
// the record it showed with its place, as after p.
TEST_F(RecordScreenPty, EveryHitAsOneListAndTheRecordAgain) {
  const std::string paper = dir.file("list.txt");
  start({"--printer=" + paper}, {"LC_ALL=C.UTF-8", "TERM=xterm"});
  session->type("\x1b[B");
  std::string got;
  ASSERT_TRUE(session->readUntil(place("２"), got));
  session->type("a");
  ASSERT_TRUE(session->readUntil(place("２"), got));
  EXPECT_NE(got.find("second"), std::string::npos);
  session->type("e");
  ASSERT_TRUE(session->readUntil("もう一度検索を行ないますか", got));
  session->type("n");
  EXPECT_EQ(session->waitForEnd(), 78);
  const std::string list = dir.read("list.txt");
  for (const char* title : {"first kw\r\n", "second ｋｗ\r\n", "third kw\r\n"}) {
    EXPECT_NE(list.find(title), std::string::npos) << title;
  }
  EXPECT_EQ(list.find('\x1b'), std::string::npos);

  const testing::PipedResult piped = testing::runPiped(
      Invocation{{"--printer=piped.txt", "MK.TXT", "/n"}, {"LC_ALL=C.UTF-8"}, dir.path()},
      "xkw\r\rnaen");
  EXPECT_EQ(piped.code, 78);
  EXPECT_TRUE(dir.read("piped.txt") == list) << "the list through a pipe differs";
}

// Colour as the option and the environment decide; with colour the way out resets the attributes
// (SGR 0), without it the screen holds no SGR at all.
TEST_F(RecordScreenPty, ColourOnAndOff) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool marked;
  } cases[] = {
      {"auto on a terminal", {}, {"TERM=xterm"}, true},
      {"auto with an empty NO_COLOR", {"--color=auto"}, {"TERM=xterm", "NO_COLOR="}, true},
      {"auto with NO_COLOR", {}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {"auto on a dumb terminal", {}, {"TERM=dumb"}, false},
      {"never", {"--color=never"}, {"TERM=xterm"}, false},
      {"always, even on a dumb terminal with NO_COLOR",
       {"--color=always"},
       {"TERM=dumb", "NO_COLOR=1"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = c.env;
    env.push_back("LC_ALL=C.UTF-8");
    start(c.args, env);
    std::string all = first;
    session->type("e");
    std::string got;
    ASSERT_TRUE(session->readUntil("もう一度検索を行ないますか", got));
    all += got;
    session->type("n");
    EXPECT_EQ(session->waitForEnd(), 78);
    all += session->readQuietly(100);
    EXPECT_EQ(all.find("\x1b[7mkw\x1b[27m") != std::string::npos, c.marked);
    EXPECT_EQ(all.find("\x1b[0m") != std::string::npos, c.marked);
    if (!c.marked) {
      for (std::size_t at = all.find("\x1b["); at != std::string::npos;
           at = all.find("\x1b[", at + 1)) {
        std::size_t i = at + 2;
        while (i < all.size() && ((all[i] >= '0' && all[i] <= '9') || all[i] == ';')) ++i;
        EXPECT_NE(all[i], 'm') << "an SGR at " << at;
      }
    }
    session.reset();
  }
}

// Through a pipe nothing is marked and no place is written, unless colour is asked for; a colour
// choice that is none is a usage error.
TEST(ColourThroughAPipe, OnlyWhenAskedFor) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  auto run = [&](const char* option) {
    return testing::runPiped(
        Invocation{
            {"--encoding=utf-8", option, "MK.TXT", "/n"}, {"LC_ALL=C", "TERM=xterm"}, dir.path()},
        "xkw\n\ne");
  };
  const testing::PipedResult plain = run("--color=auto");
  EXPECT_EQ(plain.code, 3);
  EXPECT_NE(plain.out.find("first kw"), std::string::npos);
  EXPECT_EQ(plain.out.find("\x1b[1;"), std::string::npos);
  const testing::PipedResult always = run("--color=always");
  EXPECT_NE(always.out.find("first \x1b[7mkw\x1b[27m"), std::string::npos);
  EXPECT_EQ(always.out.find("\x1b[1;"), std::string::npos);
  const testing::PipedResult bad = run("--color=sometimes");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
}

// A terminal emulator's own screen (tmux): after typing a character that takes one column there
// (α) or two (a kanji) and a Backspace, the prompt line shows exactly the typed text.
TEST(BackspaceOnATerminal, TheScreenShowsExactlyTheTypedText) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  std::string socket;  // one server for each case: a server that was told to end may linger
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
  // The screen once it holds `text`, or what it held when the deadline passed.
  auto waitFor = [&](const std::string& text) {
    std::string screen;
    for (int i = 0; i < 100; ++i) {
      screen = capture();
      if (screen.find(text) != std::string::npos) break;
      usleep(30 * 1000);
    }
    return screen;
  };
  const std::string prompt = "キーワードを入力して下さい。";
  const struct {
    const char* name;
    const char* typed;
  } cases[] = {{"alpha", "abα"}, {"kanji", "ab漢"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    socket = dir.file(std::string("tmux-") + c.name);
    ASSERT_EQ(tmux("-u -f /dev/null new-session -d -x 80 -y 24 'cd \"" + dir.path() +
                   "\" && env LC_ALL=C.UTF-8 TERM=xterm " + MOKUJI_BINARY + " MK.TXT /n'"),
              0);
    EXPECT_NE(waitFor("何かキーを押して下さい").find("何かキー"), std::string::npos);
    tmux("send-keys x");
    waitFor(prompt);
    tmux(std::string("send-keys -l '") + c.typed + "'");
    waitFor(c.typed);
    tmux("send-keys BSpace");
    tmux("send-keys c");
    const std::string screen = waitFor(prompt + "abc");
    const std::size_t line = screen.find(prompt);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(screen.substr(line, screen.find('\n', line) - line), prompt + "abc");
    tmux("kill-server");
  }
}

}  // namespace
}  // namespace mokuji
