// Printouts under faults, with the real program: a print to a regular file that fails part-way or
// in its sync (the file size limit, a full file system, a device error) leaves the file as it was
// and says why; two programs printing to one file, and signals while they print, leave only whole
// records; a FIFO that takes nothing keeps the program waiting with its own note, which a key, the
// time limit or a signal ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"
#include "e2e/failing_fs.hpp"

namespace mokuji {
namespace {

using testing::FailingFs;
using testing::Invocation;
using testing::kFixtureIndex;
using testing::PipedResult;
using testing::PtySession;
using testing::runPiped;
using testing::sameModes;
using testing::TempDir;

std::string str(std::string_view text) { return std::string(text); }

// Both records of the fixture hold "19": the first is shown.
constexpr char kToFirstHit[] = "t19\r\r";
const std::string kFailedSjis = str(msg::kPrintFailed) + "\a" + str(msg::kPrintReasonLine);

class PrinterFaults : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("MK.TXT", kFixtureIndex); }

  Invocation sjis(const std::string& printer, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--encoding=shift_jis", "--printer=" + printer};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("MK.TXT");
    args.push_back("/n");
    return Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()};
  }

  // What printing the first record, then the second, writes to a file that takes everything.
  std::vector<std::string> printedRecords() {
    const std::string paper = dir.file("reference");
    const PipedResult run = runPiped(sjis(paper), std::string(kToFirstHit) + "pnpen");
    EXPECT_EQ(run.code, 78);
    const std::string both = dir.read("reference");
    const std::size_t second = both.find(str(msg::kKeywordHeading), 1);
    EXPECT_NE(second, std::string::npos);
    return {both.substr(0, second), both.substr(second)};
  }

  TempDir dir;
};

// Every failure of a regular file cuts it back to where it was before the print, under whatever
// was in it, and line 24 gives the system's reason. The program is not ended by SIGXFSZ.
TEST_F(PrinterFaults, AFailedWriteOrSyncCutsTheFileBack) {
  const std::string prior(1000, 'x');
  struct Case {
    const char* what;
    const char* reason;
  };
  const Case cases[] = {
      {"past the file size limit", "File too large"},
      {"a full file system", "No space left on device"},
      {"a device that fails a write part-way", "Input/output error"},
      {"a device that fails the sync", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    const std::string folder = dir.file("mnt");
    std::filesystem::create_directory(folder);
    std::string paper = folder + "/paper";
    std::unique_ptr<FailingFs> device;
    bool mountedTmpfs = false;
    Invocation run = sjis(paper);
    if (what == "past the file size limit") {
      dir.write("mnt/paper", prior);
      run.fileSizeLimit = prior.size() + 100;  // the record crosses it
    } else if (what == "a full file system") {
      // 16 pages; the paper leaves 100 bytes of its last one free.
      if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        std::cout << "skipped: no tmpfs can be mounted here (" << std::strerror(errno) << ")\n";
        continue;
      }
      mountedTmpfs = true;
      dir.write("mnt/paper", std::string(65536 - 100, 'x'));
    } else {
      FailingFs::Faults faults;
      if (what == "a device that fails a write part-way") faults.room = prior.size() + 100;
      if (what == "a device that fails the sync") faults.failSync = true;
      device = std::make_unique<FailingFs>(folder, "paper", prior, faults);
      if (!device->mounted()) {
        std::cout << "skipped: no FUSE file system can be mounted here\n";
        continue;
      }
    }
    const std::string before = device ? device->contents() : dir.read("mnt/paper");
    const PipedResult result = runPiped(run, std::string(kToFirstHit) + "pen");
    EXPECT_EQ(result.code, 78);
    EXPECT_NE(result.out.find(kFailedSjis + c.reason + str(msg::kAgainQuestion)),
              std::string::npos);
    EXPECT_TRUE((device ? device->contents() : dir.read("mnt/paper")) == before)
        << "the file was not cut back";
    device.reset();
    if (mountedTmpfs) umount2(folder.c_str(), MNT_DETACH);
    std::filesystem::remove_all(folder);
  }
}

// A device that cannot be synced (a character device, a FIFO) is no failure.
TEST_F(PrinterFaults, ADeviceThatCannotBeSyncedStillPrints) {
  const PipedResult run = runPiped(sjis("/dev/null"), std::string(kToFirstHit) + "pen");
  EXPECT_EQ(run.code, 78);
  EXPECT_EQ(run.out.find(str(msg::kPrintFailed)), std::string::npos);
}

// Keys for a session that prints `prints` times, alternating between the two records, then ends.
std::string printingKeys(int prints) {
  std::string keys = kToFirstHit;
  for (int i = 0; i < prints; ++i) keys += i % 2 == 0 ? "pn" : "pb";
  return keys + "en";
}

// Starts the program with its keys all written to its standard input and its screen thrown away.
pid_t startPrinting(const Invocation& run, const std::string& keys) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  testing::writeAllTo(in[1], keys);  // the pipe holds them all
  close(in[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(in[0], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    signal(SIGTERM, SIG_DFL);
    testing::execProgram(run);
  }
  close(in[0]);
  return pid;
}

// How many whole records of `records` the file is made of; -1 when some part of it is none.
int wholeRecords(const std::string& file, const std::vector<std::string>& records) {
  int count = 0;
  for (std::size_t at = 0; at < file.size(); ++count) {
    bool found = false;
    for (const std::string& record : records) {
      if (file.compare(at, record.size(), record) == 0) {
        at += record.size();
        found = true;
        break;
      }
    }
    if (!found) return -1;
  }
  return count;
}

TEST_F(PrinterFaults, TwoProgramsPrintingToOneFileNeverMixTheirRecords) {
  const std::vector<std::string> records = printedRecords();
  constexpr int kPrints = 150;
  const Invocation run = sjis(dir.file("paper"));
  const pid_t first = startPrinting(run, printingKeys(kPrints));
  const pid_t second = startPrinting(run, printingKeys(kPrints));
  EXPECT_EQ(testing::exitCode(testing::waitForExit(first, 20000)), 78);
  EXPECT_EQ(testing::exitCode(testing::waitForExit(second, 20000)), 78);
  EXPECT_EQ(wholeRecords(dir.read("paper"), records), 2 * kPrints);
}

// A storm of signals that end nothing (a resize, a continue, a child's end), then SIGTERM, SIGINT
// or SIGHUP at any moment of a run of prints, to two programs printing to one file: each ends by
// its signal, and the file holds whole records only.
TEST_F(PrinterFaults, SignalsWhilePrintingLeaveOnlyWholeRecords) {
  const std::vector<std::string> records = printedRecords();
  const Invocation run = sjis(dir.file("paper"));
  std::mt19937 random(26);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = startPrinting(run, printingKeys(2000));
    const pid_t second = startPrinting(run, printingKeys(2000));
    const int storm = std::uniform_int_distribution<int>(5, 60)(random);
    for (int i = 0; i < storm; ++i) {
      for (const int harmless : {SIGWINCH, SIGCONT, SIGCHLD}) {
        kill(first, harmless);
        kill(second, harmless);
      }
      usleep(1000);
    }
    const int sig = signals[round % 3];
    kill(first, sig);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 20)(random) * 1000));
    kill(second, sig);
    EXPECT_EQ(testing::exitCode(testing::waitForExit(first)), 128 + sig);
    EXPECT_EQ(testing::exitCode(testing::waitForExit(second)), 128 + sig);
  }
  const std::string paper = dir.read("paper");
  EXPECT_FALSE(paper.empty());
  EXPECT_GT(wholeRecords(paper, records), 0) << "a record was cut or two were mixed";
}

// A FIFO whose reader takes nothing (the pipe full before the print): the note of its own after
// two seconds, then a key, the time limit or a signal ends the wait.
class FifoPrinter : public PrinterFaults {
 protected:
  void SetUp() override {
    PrinterFaults::SetUp();
    fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string block(4096, 'z');
    while (write(writer, block.data(), block.size()) > 0) {
    }
    close(writer);
  }
  void TearDown() override { close(reader); }

  Invocation utf8(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--printer=" + fifo};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("MK.TXT");
    args.push_back("/n");
    return Invocation{
        std::move(args), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TERM=xterm"}, dir.path()};
  }

  std::string fifo;
  int reader = -1;
};

const std::string kPrinterNoteUtf8 =
    "プリンターが受け付けるのを待っています。何かキーを押すと取り消します。";
const std::string kFailedUtf8 = "プリンターに出力できませんでした。\a\x1b[24;1H\x1b[K";

TEST_F(FifoPrinter, AKeyAfterTheNoteCancels) {
  PtySession session(utf8());
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(std::string(kToFirstHit) + "p");
  ASSERT_TRUE(session.readUntil(kPrinterNoteUtf8, got, 4000));
  session.type("x");
  ASSERT_TRUE(session.readUntil(kFailedUtf8 + "キーが押されたので印刷を取り消しました。", got));
  session.type("en");
  EXPECT_EQ(session.waitForEnd(), 78);
}

TEST_F(FifoPrinter, TheTimeLimitEndsTheWait) {
  PtySession session(utf8({"--printer-timeout=1"}));
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(std::string(kToFirstHit) + "p");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      session.readUntil(kFailedUtf8 + "プリンターが制限時間内に受け付けないので止めました。", got));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
  EXPECT_EQ(got.find(kPrinterNoteUtf8), std::string::npos);
  session.type("en");
  EXPECT_EQ(session.waitForEnd(), 78);
}

TEST_F(FifoPrinter, ASignalEndsTheProgramAtOnce) {
  PtySession session(utf8());
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(std::string(kToFirstHit) + "p");
  ASSERT_TRUE(session.readUntil(kPrinterNoteUtf8, got, 4000));
  kill(session.pid(), SIGTERM);
  EXPECT_EQ(testing::exitCode(testing::waitForExit(session.pid(), 200)), 128 + SIGTERM);
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
  EXPECT_EQ(session.terminalFlags() & O_NONBLOCK, 0);
}

}  // namespace
}  // namespace mokuji
