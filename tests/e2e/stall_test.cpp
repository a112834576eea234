// The batch search never hangs: a signal ends it within 200 ms whatever it waits in (a FIFO with
// no writer, a pipe that gives nothing, a reader that takes nothing, with --color too), by that
// signal, with the non-blocking flag it may have set on a shared descriptor off again; a file that
// shrinks while it is searched is an error after the hits found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "batch/batch_support.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::TempDir;

constexpr int kPromptMs = 200;

// The exit code when the program ends within `ms` of now, or -1 (it is then killed).
int endsWithin(pid_t pid, int ms) { return testing::exitCode(testing::waitForExit(pid, ms)); }

// Waits until the program has sat still in a wait for a while (its state S, its CPU time not
// moving), so that a signal meets it inside that wait.
void waitUntilStill(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  std::string last;
  int still = 0;
  for (int i = 0; i < 400 && still < 5; ++i) {
    usleep(10 * 1000);
    std::ifstream file(stat);
    const std::string now((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // state, then utime and stime: fields 3, 14 and 15.
    std::size_t at = now.rfind(')');
    if (at == std::string::npos) continue;
    std::string fields = now.substr(at + 2);
    std::size_t field = 3;
    std::string state;
    std::string times;
    for (std::size_t from = 0, space; (space = fields.find(' ', from)) != std::string::npos;
         from = space + 1, ++field) {
      const std::string value = fields.substr(from, space - from);
      if (field == 3) state = value;
      if (field == 14 || field == 15) times += value + " ";
    }
    const std::string key = state + times;
    still = state == "S" && key == last ? still + 1 : 0;
    last = key;
  }
}

bool nonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

class Stalled : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Every record a hit: megabytes of output, far more than a pipe holds.
    dir_->write("OM.TXT", testing::generateIndex("--periodical=OM --records=12000 --seed=8 "
                                                 "--plant-hex=835B8393837D8343:12000"));
    ASSERT_EQ(mkfifo(dir_->file("fifo").c_str(), 0600), 0);
  }
  static void TearDownTestSuite() { delete dir_; }

  static Invocation batch(std::vector<std::string> args) {
    args.insert(args.begin(), {"--encoding=shift_jis", "-e", "\x83\x5b\x83\x93\x83\x7d\x83\x43"});
    return Invocation{std::move(args), {"LC_ALL=C"}, dir_->path()};
  }

  static TempDir* dir_;
};

TempDir* Stalled::dir_ = nullptr;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPWR};

TEST_F(Stalled, AFifoWithoutAWriterEndsAtEverySignal) {
  for (const int sig : kEndingSignals) {
    SCOPED_TRACE(sig);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = testing::spawn(batch({"fifo"}), null, null, null);
    close(null);
    waitUntilStill(pid);
    kill(pid, sig);
    EXPECT_EQ(endsWithin(pid, kPromptMs), 128 + sig);
  }
}

TEST_F(Stalled, AStandardInputThatGivesNothingEndsAtASignal) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = testing::spawn(batch({"-"}), in[0], null, null);
    close(null);
    waitUntilStill(pid);
    kill(pid, sig);
    EXPECT_EQ(endsWithin(pid, kPromptMs), 128 + sig);
    EXPECT_FALSE(nonBlocking(in[1]));
    close(in[0]);
    close(in[1]);
  }
}

// The reader takes nothing: the program waits in a write with a full pipe, coloured or not. The
// pipe's write end is shared with this process, so the flag the program sets on its way out shows
// here, and must be off again.
TEST_F(Stalled, AReaderThatTakesNothingEndsAtASignal) {
  for (const char* colour : {"--color=never", "--color=always"}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(colour) + " " + std::to_string(sig));
      int out[2];
      ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      const pid_t pid = testing::spawn(batch({colour, "OM.TXT"}), null, out[1], null);
      close(null);
      waitUntilStill(pid);
      int queued = 0;
      ASSERT_EQ(ioctl(out[0], FIONREAD, &queued), 0);
      EXPECT_GT(queued, 4096);  // the pipe is full; the program waits on it
      kill(pid, sig);
      EXPECT_EQ(endsWithin(pid, kPromptMs), 128 + sig);
      EXPECT_FALSE(nonBlocking(out[1]));
      close(out[0]);
      close(out[1]);
    }
  }
}

// The file shrinks while the program waits on its reader in the middle of the pass: the hits it
// found in what was left are written, and then the file is reported, with status 2.
TEST_F(Stalled, AFileThatShrankDuringItsPassIsAnError) {
  const std::string path = dir_->file("shrinking.TXT");
  const std::string whole = dir_->read("OM.TXT");
  dir_->write("shrinking.TXT", whole);
  int out[2];
  int err[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = testing::spawn(batch({"shrinking.TXT"}), null, out[1], err[1]);
  close(null);
  close(out[1]);
  close(err[1]);
  waitUntilStill(pid);  // with a full pipe, early in the pass
  const std::size_t left = whole.rfind("\r\n", whole.size() / 2) + 2;
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(left)), 0);
  std::string got;
  std::string said;
  testing::readFor(out[0], got, "", testing::kDeadlineMs);
  testing::readFor(err[0], said, "", 500);
  EXPECT_EQ(endsWithin(pid, testing::kDeadlineMs), 2);
  close(out[0]);
  close(err[0]);
  EXPECT_EQ(said, "mokuji: shrinking.TXT: shrank while it was searched\n");
  // Every line of what was left, and nothing more.
  std::string expected;
  for (std::size_t start = 0, cr; (cr = whole.find('\r', start)) != std::string::npos && cr < left;
       start = cr + 2) {
    expected += whole.substr(start, cr - start) + "\n";
  }
  EXPECT_TRUE(got == expected) << got.size() << " bytes instead of " << expected.size();
}

}  // namespace
}  // namespace mokuji
