// The printer as a file and as a command, run for real in a temporary directory.
#include "platform/printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/temp_dir.hpp"

namespace mokuji {
namespace {

using testing::TempDir;

class PrinterTest : public ::testing::Test {
 protected:
  // The program ignores SIGPIPE from its start; so must the test process.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }

  std::unique_ptr<Printer> makePrinter(const std::string& target,
                                       Encoding encoding = Encoding::ShiftJis) {
    auto printer = std::make_unique<Printer>();
    std::string error;
    EXPECT_TRUE(printer->setUp(target, encoding, error)) << error;
    return printer;
  }

  static bool print(Printer& printer, const std::string& bytes) {
    return printer.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

  // One whole job; returns what endJob says, with each write's flag in `writes`.
  static bool job(Printer& printer, const std::string& first, const std::string& rest,
                  bool* firstWrite = nullptr) {
    printer.beginJob();
    const bool wrote = print(printer, first);
    if (firstWrite != nullptr) *firstWrite = wrote;
    if (!rest.empty()) print(printer, rest);
    return printer.endJob();
  }

  TempDir dir;
};

TEST_F(PrinterTest, FileIsAppendedToAndTranslated) {
  dir.write("lpt", "before\n");
  auto printer = makePrinter(dir.file("lpt"), Encoding::Utf8);
  EXPECT_TRUE(job(*printer, "\x8c\x9f\x8d\xf5\r\n", "x\x1b[2J\x0c\r\n"));
  // A lead byte at the end of one write meets its trail in the next.
  printer->beginJob();
  EXPECT_TRUE(print(*printer, "A\x82"));
  EXPECT_TRUE(print(*printer, "\xa0\r\n"));
  EXPECT_TRUE(printer->endJob());
  EXPECT_EQ(dir.read("lpt"), "before\n\xe6\xa4\x9c\xe7\xb4\xa2\r\nx?[2J?\r\nA\xe3\x81\x82\r\n");
}

TEST_F(PrinterTest, FileThatCannotBeOpenedFailsTheFirstWrite) {
  auto printer = makePrinter(dir.file("no/such/dir/lpt"));
  bool firstWrite = true;
  EXPECT_FALSE(job(*printer, "abc", "", &firstWrite));
  EXPECT_FALSE(firstWrite);
}

TEST_F(PrinterTest, CommandRunsOncePerJob) {
  const std::string out = dir.file("out");
  auto printer = makePrinter("|cat >> '" + out + "'; echo job >> '" + dir.file("jobs") + "'");
  EXPECT_TRUE(job(*printer, "first\r\n", "\x83\x41\r\n"));
  EXPECT_TRUE(job(*printer, "second\r\n", ""));
  EXPECT_EQ(dir.read("out"), "first\r\n\x83\x41\r\nsecond\r\n");
  EXPECT_EQ(dir.read("jobs"), "job\njob\n");
}

TEST_F(PrinterTest, CommandFailuresFailTheJob) {
  struct Case {
    const char* command;
    const char* what;
  };
  const Case cases[] = {
      {"|cat > /dev/null; exit 3", "exits non-zero"},
      {"|no-such-command-mokuji", "cannot be found"},
      {"|kill -9 $$", "is killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto printer = makePrinter(c.command);
    EXPECT_FALSE(job(*printer, "text\r\n", ""));
  }
}

TEST_F(PrinterTest, CommandThatStopsReadingFailsWithoutEndingUs) {
  auto printer = makePrinter("|head -c 1 > /dev/null");
  printer->beginJob();
  const std::string block(4096, 'x');
  bool someWriteFailed = false;
  for (int i = 0; i < 1024 && !someWriteFailed; ++i) someWriteFailed = !print(*printer, block);
  EXPECT_TRUE(someWriteFailed);
  EXPECT_FALSE(printer->endJob());
}

// The command leads its own process group, so Ctrl-C at the program does not reach it, and
// what it writes to standard error stays off the screen.
TEST_F(PrinterTest, CommandRunsApartFromTheTerminal) {
  auto printer = makePrinter(
      "|echo noise >&2; echo noise; cat > /dev/null; "
      "test \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\"");
  const int savedStderr = dup(STDERR_FILENO);
  const int capture = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, STDERR_FILENO);
  const bool done = job(*printer, "text\r\n", "");
  dup2(savedStderr, STDERR_FILENO);
  close(capture);
  close(savedStderr);
  EXPECT_TRUE(done);
  EXPECT_EQ(dir.read("stderr"), "");
}

TEST_F(PrinterTest, DefaultIsLpWhenOnPath) {
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";

  setenv("PATH", dir.path().c_str(), 1);
  auto none = makePrinter("");
  EXPECT_FALSE(none->present());
  bool firstWrite = true;
  EXPECT_FALSE(job(*none, "text\r\n", "", &firstWrite));
  EXPECT_FALSE(firstWrite);

  // A stand-in lp that keeps what it is given.
  dir.write("lp", "#!/bin/sh\ncat > '" + dir.file("printed") + "'\n");
  chmod(dir.file("lp").c_str(), 0755);
  setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
  auto lp = makePrinter("");
  EXPECT_TRUE(lp->present());
  EXPECT_EQ(lp->target(), "lp");
  EXPECT_TRUE(job(*lp, "text\r\n", ""));
  EXPECT_EQ(dir.read("printed"), "text\r\n");

  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace mokuji
