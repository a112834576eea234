// Print jobs of the real program that must not hold it: the time limit, a key that cancels, a
// command that wants the terminal, one that says why it failed or says a great deal, the end of
// the program during a job, and the descriptors a command is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::PipedProgram;
using testing::PipedResult;
using testing::PtySession;
using testing::runPiped;
using testing::TempDir;

std::string str(std::string_view text) { return std::string(text); }

// Both records of the fixture hold "19"; the first is shown, p prints it, n goes on to the second.
constexpr char kToFirstHit[] = "t19\r\r";
const std::string kFailedSjis = str(msg::kPrintFailed) + "\a" + str(msg::kPrintReasonLine);
const std::string kMenuUtf8 = "終了（e）";
const std::string kNoteUtf8 = "印刷コマンドの終了を待っています。何かキーを押すと取り消します。";
const std::string kFailedUtf8 = "プリンターに出力できませんでした。\a\x1b[24;1H\x1b[K";

// A command that leaves the process ids of its shell and of a child of it in `pidFile`, then
// waits for ever.
std::string slowJob(const std::string& pidFile) {
  return "--printer=|echo $$ > '" + pidFile + "'; sleep 1000 & echo $! >> '" + pidFile + "'; wait";
}

std::vector<pid_t> pidsIn(const std::string& file) {
  std::vector<pid_t> pids;
  std::ifstream in(file);
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// Gone, or a zombie that nothing runs in any more.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Every process of the job has ended (it gets a moment for the end to show).
void expectJobEnded(const std::string& pidFile) {
  const std::vector<pid_t> pids = pidsIn(pidFile);
  ASSERT_EQ(pids.size(), 2u) << "the job did not start";
  for (int tries = 0; tries < 100; ++tries) {
    if (ended(pids[0]) && ended(pids[1])) break;
    usleep(20 * 1000);
  }
  for (pid_t pid : pids) EXPECT_TRUE(ended(pid)) << "process " << pid << " of the job lives on";
}

bool waitForFile(const std::string& path) {
  for (int tries = 0; tries < 150; ++tries) {
    if (pidsIn(path).size() == 2) return true;
    usleep(20 * 1000);
  }
  return false;
}

class PrintJob : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("MK.TXT", kFixtureIndex); }

  Invocation sjis(std::vector<std::string> args) {
    args.insert(args.begin(), "--encoding=shift_jis");
    args.push_back("MK.TXT");
    args.push_back("/n");
    return Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()};
  }
  Invocation utf8(std::vector<std::string> args) {
    args.push_back("MK.TXT");
    args.push_back("/n");
    return Invocation{
        std::move(args), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TERM=xterm"}, dir.path()};
  }

  TempDir dir;
};

// The time limit ends the whole job, the print fails with it as the reason and browsing goes on.
TEST_F(PrintJob, TheTimeLimitEndsASlowJob) {
  const std::string pids = dir.file("pids");
  const auto started = std::chrono::steady_clock::now();
  PipedProgram program(sjis({"--printer-timeout=1", slowJob(pids)}));
  program.type(std::string(kToFirstHit) + "pnen");
  std::string out;
  EXPECT_EQ(program.finish(out, 8000), 78);
  // One second, and two more when what the job left behind waits to be reaped by init.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
  const std::size_t failed = out.find(kFailedSjis + str(msg::kReasonTimedOut));
  ASSERT_NE(failed, std::string::npos);
  EXPECT_NE(out.find("Suzuki", failed), std::string::npos);  // the next record
  expectJobEnded(pids);
}

// A key typed after the note cancels the job; the one typed before it waited its turn and moves
// on to the next record once the print has failed.
TEST_F(PrintJob, AKeyAfterTheNoteCancels) {
  const std::string pids = dir.file("pids");
  PtySession session(utf8({slowJob(pids)}));
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(kToFirstHit);
  ASSERT_TRUE(session.readUntil(kMenuUtf8, got));
  session.type("pn");
  ASSERT_TRUE(session.readUntil(kNoteUtf8, got, 6000));
  EXPECT_EQ(got.find("Suzuki"), std::string::npos);
  session.type("x");
  ASSERT_TRUE(session.readUntil("Suzuki", got, 6000));
  EXPECT_NE(got.find(kFailedUtf8 + "キーが押されたので印刷を取り消しました。"), std::string::npos);
  expectJobEnded(pids);
  session.type("e");
  ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
  session.type("n");
  EXPECT_EQ(session.waitForEnd(), 78);
}

// Without a controlling terminal a command that opens the terminal fails at once, and its own
// words say why.
TEST_F(PrintJob, ACommandThatWantsTheTerminalFailsAtOnce) {
  PtySession session(utf8({"--printer=|cat > /dev/null; cat /dev/tty"}));
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(kToFirstHit);
  ASSERT_TRUE(session.readUntil(kMenuUtf8, got));
  const auto started = std::chrono::steady_clock::now();
  session.type("p");
  ASSERT_TRUE(session.readUntil(kFailedUtf8 + "cat: /dev/tty: ", got));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  EXPECT_EQ(got.find(kNoteUtf8), std::string::npos);
  session.type("en");
  EXPECT_EQ(session.waitForEnd(), 78);
}

// The first line on standard error is the reason, shown until the next screen; a command that
// says a megabyte does not hold the program.
TEST_F(PrintJob, TheCommandsFirstLineIsTheReason) {
  const struct {
    const char* what;
    const char* command;
  } cases[] = {
      {"one line", "|cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1"},
      {"a megabyte",
       "|{ echo 'lp: The printer or class does not exist.'; head -c 1048576 "
       "/dev/zero; } >&2; cat > /dev/null; exit 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    const PipedResult run =
        runPiped(sjis({std::string("--printer=") + c.command}), std::string(kToFirstHit) + "pnen");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(run.code, 78);
    EXPECT_NE(run.out.find(kFailedSjis + "lp: The printer or class does not exist." +
                           str(msg::kClearScreen)),
              std::string::npos);
  }
}

// The end of the program during a job ends the job too: by a signal or by a closed terminal,
// from a terminal or from a pipe of keys.
TEST_F(PrintJob, NoJobOutlivesTheProgram) {
  {
    SCOPED_TRACE("SIGTERM, keys from a pipe");
    const std::string pids = dir.file("pids-pipe");
    PipedProgram program(sjis({slowJob(pids)}));
    program.type(std::string(kToFirstHit) + "p");
    ASSERT_TRUE(waitForFile(pids));
    kill(program.pid(), SIGTERM);
    std::string rest;
    EXPECT_EQ(program.finish(rest, 6000), 128 + SIGTERM);
    expectJobEnded(pids);
  }
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "closed terminal" : "SIGTERM in a terminal");
    const std::string pids = dir.file(hangUp ? "pids-hup" : "pids-term");
    PtySession session(utf8({slowJob(pids)}));
    ASSERT_TRUE(session.started());
    std::string got;
    ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
    session.type(std::string(kToFirstHit) + "p");
    ASSERT_TRUE(waitForFile(pids));
    if (hangUp) {
      session.hangUp();
    } else {
      kill(session.pid(), SIGTERM);
    }
    const int code = session.waitForEnd();
    EXPECT_EQ(code, 128 + (hangUp ? SIGHUP : SIGTERM));
    expectJobEnded(pids);
  }
}

// The command has 0, 1 and 2 open and nothing else, though the program was started with more
// (ls adds 3, the directory it lists).
TEST_F(PrintJob, TheCommandHasThreeDescriptorsOnly) {
  const int extra = open(dir.path().c_str(), O_RDONLY);  // inherited by the program
  ASSERT_GE(extra, 0);
  ASSERT_EQ(dup2(extra, 9), 9);
  const PipedResult run =
      runPiped(sjis({"--printer=|cat > /dev/null; ls -m /proc/self/fd >&2; exit 1"}),
               std::string(kToFirstHit) + "pen");
  close(9);
  close(extra);
  EXPECT_EQ(run.code, 78);
  EXPECT_NE(run.out.find(kFailedSjis + "0, 1, 2, 3" + str(msg::kAgainQuestion)), std::string::npos);
}

}  // namespace
}  // namespace mokuji
