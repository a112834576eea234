// The real program in a pseudo-terminal under a UTF-8 locale: the title in UTF-8, raw modes while
// it runs, no echo for single keys, echo and erasing in line entry, special keys that do
// nothing outside browsing, and after every way out the terminal's modes as they were and the
// cursor on a fresh line under the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::PtySession;
using testing::sameModes;
using testing::TempDir;
using testing::Wiring;

const std::string kTitle =
    "\x1b[2J\x1b[8;24Hミケルナ　総目次\x1b[10;30H検索プログラム\x1b[15;24H何かキーを押して下さい";
const std::string kKeywordPrompt = "\x1b[2J\x1b[8;24Hキーワードを入力して下さい。";

// The last bytes of every run on a terminal with colour on: the attributes reset, then, with the
// modes restored, line 24 from its start erased and CR LF, which the terminal passes on with its
// own modes back (ONLCR makes the LF a CR LF).
std::string screenEnd(const termios& modes) {
  const bool onlcr = (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
  return std::string("\x1b[0m\x1b[24;1H\x1b[K\r") + (onlcr ? "\r\n" : "\n");
}

class PtyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("MK.TXT", kFixtureIndex);
    session = std::make_unique<PtySession>(
        Invocation{{"--encoding=auto"},
                   {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TERM=xterm", "NO_COLOR="},
                   dir.path()});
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

// A sanitizer takes the faults for its own reports; the program leaves them to it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerTakesFaults = true;
#else
constexpr bool kSanitizerTakesFaults = false;
#endif
#else
constexpr bool kSanitizerTakesFaults = false;
#endif

// Every signal whose default action ends the process ends the program by that signal, with the
// terminal's modes as they were and the screen ended, and leaves the terminal's file blocking as
// it was.
TEST(PtySignals, TerminalRestoredOnEveryWayOut) {
  struct Case {
    const char* what;
    const char* keys;  // sent by the terminal
    int signal;        // sent by kill when no keys
    bool fault = false;
  };
  std::vector<Case> cases = {
      {"Ctrl-C", "\x03", SIGINT},        {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGTERM", nullptr, SIGTERM},     {"SIGHUP", nullptr, SIGHUP},
      {"SIGUSR1", nullptr, SIGUSR1},     {"SIGUSR2", nullptr, SIGUSR2},
      {"SIGALRM", nullptr, SIGALRM},     {"SIGVTALRM", nullptr, SIGVTALRM},
      {"SIGPROF", nullptr, SIGPROF},     {"SIGXCPU", nullptr, SIGXCPU},
      {"SIGPWR", nullptr, SIGPWR},       {"SIGSTKFLT", nullptr, SIGSTKFLT},
      {"SIGIO", nullptr, SIGIO},         {"SIGPIPE", nullptr, SIGPIPE},
      {"SIGTRAP", nullptr, SIGTRAP},     {"SIGABRT", nullptr, SIGABRT},
      {"SIGSYS", nullptr, SIGSYS},       {"SIGRTMIN", nullptr, SIGRTMIN},
      {"SIGRTMAX", nullptr, SIGRTMAX},   {"SIGSEGV", nullptr, SIGSEGV, true},
      {"SIGBUS", nullptr, SIGBUS, true}, {"SIGFPE", nullptr, SIGFPE, true},
      {"SIGILL", nullptr, SIGILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault && kSanitizerTakesFaults) continue;
    TempDir dir;
    dir.write("MK.TXT", kFixtureIndex);
    // The program inherits the signal at its default, whatever this process does with it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction old {};
    sigaction(c.signal, &byDefault, &old);
    PtySession session(
        Invocation{{"--encoding=utf-8"}, {"LC_ALL=C", "TERM=xterm", "NO_COLOR="}, dir.path()});
    sigaction(c.signal, &old, nullptr);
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
    EXPECT_EQ(session.terminalFlags() & O_NONBLOCK, 0);
    // What the program had not written yet is lost; the screen is ended all the same.
    EXPECT_EQ(session.readQuietly(200), screenEnd(session.modesBefore()));
  }
}

// A signal ignored by whoever started the program stays ignored; SIGXFSZ, which the program
// ignores itself, ends nothing either.
TEST(PtySignals, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  dir.write("MK.TXT", kFixtureIndex);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  sigaction(SIGUSR1, &ignore, &old);  // inherited by the program
  PtySession session(
      Invocation{{"--encoding=utf-8"}, {"LC_ALL=C", "TERM=xterm", "NO_COLOR="}, dir.path()});
  sigaction(SIGUSR1, &old, nullptr);
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil(kTitle, got));
  kill(session.pid(), SIGUSR1);
  kill(session.pid(), SIGXFSZ);
  EXPECT_EQ(session.readQuietly(200), "");
  session.type("x");
  ASSERT_TRUE(session.readUntil(kKeywordPrompt, got));  // still running
  kill(session.pid(), SIGTERM);
  EXPECT_EQ(session.waitForEnd(), 128 + SIGTERM);
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
}

// A terminal that takes nothing more (the program waits in a write to it): a signal still ends
// the program at once, the modes restored, and nothing of the end waits for the terminal.
TEST(PtySignals, ATerminalThatTakesNothingDoesNotHoldTheEnd) {
  TempDir dir;
  // Enough hits that paging through them writes far more than the terminal holds.
  std::string index;
  for (int i = 0; i < 400; ++i) {
    index += "1990,4," + std::string(150, 'w') + " hit " + std::to_string(i) + ",sub,kind,1,2," +
             std::string(60, 'a') + "\r\n";
  }
  dir.write("MK.TXT", index);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    PtySession session(
        Invocation{{"--encoding=utf-8", "--color=always"}, {"LC_ALL=C", "TERM=xterm"}, dir.path()});
    ASSERT_TRUE(session.started());
    std::string got;
    ASSERT_TRUE(session.readUntil(kTitle, got));
    session.type("thit\r\r" + std::string(399, 'n'));  // never read from here on
    // Until it waits for the terminal: asleep, its CPU time still.
    for (int i = 0; i < 200; ++i) {
      usleep(10 * 1000);
      std::ifstream stat("/proc/" + std::to_string(session.pid()) + "/wchan");
      std::string wchan;
      stat >> wchan;
      if (wchan.find("wait") != std::string::npos || wchan.find("tty") != std::string::npos) {
        break;
      }
    }
    kill(session.pid(), sig);
    EXPECT_EQ(testing::exitCode(testing::waitForExit(session.pid(), 200)), 128 + sig);
    EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
    EXPECT_EQ(session.terminalFlags() & O_NONBLOCK, 0);
  }
}

// The normal end: the again question answered, the screen ended after it and nothing more.
TEST_F(PtyRun, NormalEndLeavesThePromptOnAFreshLine) {
  toKeywordPrompt();
  session->type("nothing here\r");
  std::string got;
  ASSERT_TRUE(session->readUntil("もう一度検索を行ないますか［y(CR)/n］", got));
  session->type("n");
  EXPECT_EQ(session->waitForEnd(), 78);
  EXPECT_TRUE(sameModes(session->modesNow(), session->modesBefore()));
  EXPECT_EQ(session->readQuietly(200), screenEnd(session->modesBefore()));
}

// Ends where the screen is a terminal and still takes output: the keys' terminal hung up (a
// SIGHUP or the end of input, whichever comes first), and keys from /dev/null (3 at the title).
TEST(PtyEnds, TheScreenIsEndedWhenItStillTakesOutput) {
  struct Case {
    const char* what;
    Wiring wiring;
  };
  const Case cases[] = {
      {"hang-up of the keys' terminal", Wiring::ScreenOnASecondTerminal},
      {"keys from /dev/null", Wiring::KeysFromNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("MK.TXT", kFixtureIndex);
    PtySession session(
        Invocation{{"--encoding=utf-8"}, {"LC_ALL=C", "TERM=xterm", "NO_COLOR="}, dir.path()},
        c.wiring);
    ASSERT_TRUE(session.started());
    const std::string end = screenEnd(session.modesBefore());
    std::string got;
    ASSERT_TRUE(session.readUntil(kTitle, got));
    if (c.wiring == Wiring::ScreenOnASecondTerminal) session.hangUp();
    const int code = session.waitForEnd();
    EXPECT_TRUE(code == 128 + SIGHUP || code == 3) << code;
    EXPECT_EQ(got.substr(got.find(kTitle) + kTitle.size()) + session.readQuietly(200), end);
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
