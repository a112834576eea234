// The real program in a pseudo-terminal under a UTF-8 locale: the title in UTF-8, raw modes while
// it runs, no echo for single keys, echo and erasing in line entry, special keys that do
// nothing outside browsing, and the terminal's modes as they were after every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::PtySession;
using testing::sameModes;
using testing::TempDir;

const std::string kTitle =
    "\x1b[2J\x1b[8;24Hミケルナ　総目次\x1b[10;30H検索プログラム\x1b[15;24H何かキーを押して下さい";
const std::string kKeywordPrompt = "\x1b[2J\x1b[8;24Hキーワードを入力して下さい。";

class PtyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("MK.TXT", kFixtureIndex);
    session = std::make_unique<PtySession>(Invocation{
        {"--encoding=auto"}, {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TERM=xterm"}, dir.path()});
    ASSERT_TRUE(session->started());
    std::string got;
    ASSERT_TRUE(session->readUntil(kTitle, got));
    EXPECT_EQ(got, kTitle);
  }

  // From the title to the keyword prompt, whose line entry echoes.
  void toKeywordPrompt() {
    session->type("x");
    std::string got;
    ASSERT_TRUE(session->readUntil(kKeywordPrompt, got));
    EXPECT_EQ(got, kKeywordPrompt);  // the key itself is not echoed
  }

  TempDir dir;
  std::unique_ptr<PtySession> session;
};

TEST_F(PtyRun, RawWhileRunning) {
  const termios now = session->modesNow();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(now.c_lflag & ISIG, 0u);   // Ctrl-C keeps its meaning
  EXPECT_EQ(now.c_oflag & OPOST, 0u);  // LF stays LF
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
}

// On a terminal a Backspace writes what is left again from where typing began (row 8, column
// 52 after the prompt) and erases the rest of the line.
TEST_F(PtyRun, LineEntryEchoesAndErasesWholeCharacters) {
  toKeywordPrompt();
  session->type(
      "ab\x7f"
      "カ\x7f"
      "c");
  std::string got;
  ASSERT_TRUE(session->readUntil("c", got));
  EXPECT_EQ(got, "ab\x1b[8;52Ha\x1b[Kカ\x1b[8;52Ha\x1b[Kc");
}

// Arrow keys and the Escape key are no keys: not for "press any key", not in line entry.
TEST_F(PtyRun, SpecialKeysDoNothing) {
  session->type("\x1b[B");
  EXPECT_EQ(session->readQuietly(300), "");  // the title still waits

  toKeywordPrompt();
  session->type(
      "a\x1b[Bb\x1bOA\x1b[1;5C\x1b"
      "x");  // down, SS3 up, Ctrl-right, Alt-x
  session->type("\x1b");
  usleep(300 * 1000);  // the Escape key alone: nothing follows it for a while
  session->type("c");
  std::string got;
  ASSERT_TRUE(session->readUntil("c", got));
  EXPECT_EQ(got, "abc");
}

// Each fatal signal ends the program by that signal, with the terminal's modes as they were.
TEST(PtySignals, TerminalRestoredOnEveryWayOut) {
  struct Case {
    const char* what;
    const char* keys;  // sent by the terminal
    int signal;        // sent by kill when no keys
  };
  const Case cases[] = {
      {"Ctrl-C", "\x03", SIGINT},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("MK.TXT", kFixtureIndex);
    PtySession session(Invocation{{"--encoding=utf-8"}, {"LC_ALL=C"}, dir.path()});
    ASSERT_TRUE(session.started());
    std::string got;
    ASSERT_TRUE(session.readUntil(kTitle, got));
    ASSERT_FALSE(sameModes(session.modesNow(), session.modesBefore()));
    if (c.keys != nullptr) {
      session.type(c.keys);
    } else {
      kill(session.pid(), c.signal);
    }
    EXPECT_EQ(session.waitForEnd(), 128 + c.signal);
    EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
  }
}

// Ctrl-Z gives the terminal back; when the program goes on it is raw again and draws the screen
// anew from the last clear, typed text included. (Here the program has no job-control shell
// above it, so the stop itself is dropped by the system; a SIGSTOP and SIGCONT stand in for it.)
TEST_F(PtyRun, SuspendAndResumeRedraw) {
  toKeywordPrompt();
  session->type("ab");
  std::string got;
  ASSERT_TRUE(session->readUntil("ab", got));

  session->type("\x1a");
  ASSERT_TRUE(session->readUntil(kKeywordPrompt + "ab", got));
  EXPECT_EQ(got, kKeywordPrompt + "ab");

  kill(session->pid(), SIGSTOP);
  kill(session->pid(), SIGCONT);
  ASSERT_TRUE(session->readUntil(kKeywordPrompt + "ab", got));
  EXPECT_EQ(got, kKeywordPrompt + "ab");

  const termios now = session->modesNow();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
  session->type("c");
  ASSERT_TRUE(session->readUntil("c", got));
  EXPECT_EQ(got, "c");
}

// A terminal that goes away ends the program at once.
TEST_F(PtyRun, HangUpEndsTheProgram) {
  session->hangUp();
  const int code = session->waitForEnd();
  EXPECT_TRUE(code == 128 + SIGHUP || code == 3) << code;
}

}  // namespace
}  // namespace mokuji
