// The printer as a file and as a command, run for real in a temporary directory: the bytes each
// kind gets, the reasons of failed jobs, the command's surroundings and the end of a slow one.
#include "platform/printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/temp_dir.hpp"

namespace mokuji {
namespace {

using testing::TempDir;

std::string detailOf(const PrintResult& result) {
  return std::string(reinterpret_cast<const char*>(result.detail), result.detailLength);
}

class PrinterTest : public ::testing::Test {
 protected:
  // The program passes over a SIGPIPE that its own write raises; the test process ignores it.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }

  static std::unique_ptr<Printer> makePrinter(PrinterSettings settings,
                                              Encoding console = Encoding::Utf8) {
    auto printer = std::make_unique<Printer>();
    std::string error;
    EXPECT_TRUE(printer->setUp(settings, console, nullptr, error)) << error;
    return printer;
  }
  static std::unique_ptr<Printer> makePrinter(const std::string& target) {
    PrinterSettings settings;
    settings.target = target;
    return makePrinter(settings);
  }

  static bool print(Printer& printer, const std::string& bytes) {
    return printer.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

  // One whole job; the first write's flag in `firstWrite`.
  static PrintResult job(Printer& printer, const std::string& first, const std::string& rest,
                         bool* firstWrite = nullptr) {
    printer.beginJob();
    const bool wrote = print(printer, first);
    if (firstWrite != nullptr) *firstWrite = wrote;
    if (!rest.empty()) print(printer, rest);
    return printer.endJob();
  }

  TempDir dir;
};

// A job far larger than a pipe holds, to a command that takes it slowly and talks on both its
// outputs: every byte goes through, the first line of its standard output is kept as what it said
// of the job, and the job's title reaches it in MOKUJI_JOB_TITLE, in UTF-8.
TEST_F(PrinterTest, ALargeJobToACommandThatTalksGoesThroughWithItsWordsAndTitle) {
  auto printer = makePrinter("|echo 'request id is Q-1'; echo busy >&2; sleep 0.2; wc -c > '" +
                             dir.file("count") + "'; printf '%s' \"$MOKUJI_JOB_TITLE\" > '" +
                             dir.file("title") + "'; echo more");
  const std::string title = "\x83\x7e\x83\x50 1990";  // ミケ 1990
  printer->beginJob(reinterpret_cast<const std::uint8_t*>(title.data()), title.size());
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(print(*printer, block)) << i;
  const PrintResult result = printer->endJob();
  EXPECT_TRUE(result.ok()) << detailOf(result);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.told), result.toldLength),
            "request id is Q-1");
  EXPECT_EQ(dir.read("count"), std::to_string(16 * 64 * 1024) + "\n");
  EXPECT_EQ(dir.read("title"), "ミケ 1990");
}

// A job larger than the memory a file printer sets aside (a whole reading list) goes on in a
// scratch file and still reaches the file whole, after what was there; without a place for the
// scratch file it fails with the reason and leaves the file as it was.
TEST_F(PrinterTest, AJobLargerThanItsMemoryReachesAFileWhole) {
  const std::string block(64 * 1024, 'y');
  const std::string out = dir.file("list");
  dir.write("list", "before\r\n");
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  for (const bool scratchPossible : {true, false}) {
    SCOPED_TRACE(scratchPossible ? "a scratch file" : "no place for it");
    setenv("TMPDIR", scratchPossible ? dir.path().c_str() : dir.file("no/such").c_str(), 1);
    auto printer = makePrinter(out);
    printer->beginJob(nullptr, 0);
    for (int i = 0; i < 20; ++i) (void)print(*printer, block);
    const PrintResult result = printer->endJob();
    if (scratchPossible) {
      EXPECT_TRUE(result.ok()) << detailOf(result);
      std::string expected = "before\r\n";
      for (int i = 0; i < 20; ++i) expected += block;
      EXPECT_EQ(dir.read("list"), expected);
      dir.write("list", "before\r\n");
    } else {
      EXPECT_EQ(result.failure, PrintFailure::NotWritten);
      EXPECT_EQ(detailOf(result), "No such file or directory");
      EXPECT_EQ(dir.read("list"), "before\r\n");
    }
  }
  if (oldTmp != nullptr) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// A file or device gets the terminal's encoding and CR LF; a command UTF-8 and LF; the options
// override both. A lead byte at the end of one write meets its trail in the next.
TEST_F(PrinterTest, EachKindGetsItsOwnTextUnlessTold) {
  struct Case {
    const char* what;
    bool command;
    bool encodingGiven;
    Encoding encoding;
    PrinterLineEnds lineEnds;
    const char* expected;
  };
  const Case cases[] = {
      {"file", false, false, Encoding::Utf8, PrinterLineEnds::Auto,
       "\xe6\xa4\x9c\r\nx?[2J?\r\nA\xe3\x81\x82\r\n"},
      {"command", true, false, Encoding::Utf8, PrinterLineEnds::Auto,
       "\xe6\xa4\x9c\nx?[2J?\nA\xe3\x81\x82\n"},
      {"file told lf", false, false, Encoding::Utf8, PrinterLineEnds::Lf,
       "\xe6\xa4\x9c\nx?[2J?\nA\xe3\x81\x82\n"},
      {"command told Shift-JIS and crlf", true, true, Encoding::ShiftJis, PrinterLineEnds::CrLf,
       "\x8c\x9f\r\nx?[2J?\r\nA\x82\xa0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.file("out");
    dir.write("out", "");
    PrinterSettings settings;
    settings.target = c.command ? "|cat >> '" + out + "'" : out;
    // The console's encoding has no effect on commands.
    const Encoding console = c.command ? Encoding::ShiftJis : Encoding::Utf8;
    if (c.encodingGiven) settings.encoding = c.encoding;
    settings.lineEnds = c.lineEnds;
    auto printer = makePrinter(settings, console);
    EXPECT_TRUE(job(*printer, "\x8c\x9f\r\n", "x\x1b[2J\x0c\r\n").ok());
    printer->beginJob();
    EXPECT_TRUE(print(*printer, "A\x82"));
    EXPECT_TRUE(print(*printer, "\xa0\r\n"));
    EXPECT_TRUE(printer->endJob().ok());
    EXPECT_EQ(dir.read("out"), c.expected);
  }
}

TEST_F(PrinterTest, FileThatCannotBeOpenedFailsTheFirstWriteAndSaysWhy) {
  auto printer = makePrinter(dir.file("no/such/dir/lpt"));
  bool firstWrite = true;
  const PrintResult result = job(*printer, "abc", "", &firstWrite);
  EXPECT_FALSE(firstWrite);
  EXPECT_EQ(result.failure, PrintFailure::NotOpened);
  EXPECT_EQ(detailOf(result), "No such file or directory");
}

TEST_F(PrinterTest, CommandRunsOncePerJob) {
  const std::string out = dir.file("out");
  auto printer = makePrinter("|cat >> '" + out + "'; echo job >> '" + dir.file("jobs") + "'");
  EXPECT_TRUE(job(*printer, "first\r\n", "\x83\x41\r\n").ok());
  EXPECT_TRUE(job(*printer, "second\r\n", "").ok());
  EXPECT_EQ(dir.read("out"), "first\n\xe3\x82\xa2\nsecond\n");
  EXPECT_EQ(dir.read("jobs"), "job\njob\n");
}

// The reason of a failed job: its kind, the number, and the first line the command said (empty
// lines skipped, CR LF taken as a line end, converted from the console's UTF-8 to Shift-JIS with
// a stand-in for what Shift-JIS lacks).
TEST_F(PrinterTest, CommandFailuresSayWhy) {
  struct Case {
    const char* command;
    PrintFailure failure;
    int number;
    std::string detail;
  };
  const Case cases[] = {
      {"|cat > /dev/null; exit 3", PrintFailure::ExitStatus, 3, ""},
      {"|no-such-command-mokuji", PrintFailure::ExitStatus, 127,
       "sh: 1: no-such-command-mokuji: not found"},
      {"|kill -9 $$", PrintFailure::Signal, 9, ""},
      {"|cat > /dev/null; printf '\\n\\nlp: No default destination.\\r\\nmore\\n' >&2; exit 1",
       PrintFailure::ExitStatus, 1, "lp: No default destination."},
      {"|cat > /dev/null; printf '\\345\\215\\260\\345\\210\\267 \\360\\237\\226\\250 \\377x\\n' "
       ">&2; "
       "exit 2",
       PrintFailure::ExitStatus, 2, "\x88\xf3\x8d\xfc ? ?x"},  // 印刷, a printer emoji, a bad byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PrinterSettings settings;
    settings.target = c.command;
    auto printer = makePrinter(settings);
    const PrintResult result = job(*printer, "text\r\n", "");
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.number, c.number);
    EXPECT_EQ(detailOf(result), c.detail);
  }
}

TEST_F(PrinterTest, CommandThatStopsReadingFailsWithoutEndingUs) {
  auto printer = makePrinter("|head -c 1 > /dev/null");
  printer->beginJob();
  const std::string block(4096, 'x');
  bool someWriteFailed = false;
  for (int i = 0; i < 1024 && !someWriteFailed; ++i) someWriteFailed = !print(*printer, block);
  EXPECT_TRUE(someWriteFailed);
  EXPECT_EQ(printer->endJob().failure, PrintFailure::NotAllRead);
}

// The command leads a session of its own (so neither Ctrl-C nor the terminal reach it), and has
// the record as 0, our pipes as 1 and 2 and nothing else, though this process has a descriptor
// open that any child would inherit. What it writes stays off the screen.
TEST_F(PrinterTest, CommandRunsApartWithThreeDescriptors) {
  const int inherited = open(dir.path().c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(inherited, 3);
  // The listing is the first line on standard error, which the failure reports; ls itself adds
  // descriptor 3 for the directory it reads.
  auto printer =
      makePrinter("|cat > /dev/null; cut -d' ' -f6 /proc/$$/stat > '" + dir.file("session") +
                  "'; echo $$ >> '" + dir.file("session") +
                  "'; echo \"$(ls -m /proc/self/fd) $(readlink /proc/$$/fd/1)\" >&2; exit 1");
  const int savedStderr = dup(STDERR_FILENO);
  const int capture = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, STDERR_FILENO);
  const PrintResult result = job(*printer, "text\r\n", "");
  dup2(savedStderr, STDERR_FILENO);
  close(capture);
  close(savedStderr);
  close(inherited);
  EXPECT_EQ(detailOf(result).substr(0, 16), "0, 1, 2, 3 pipe:") << detailOf(result);
  EXPECT_EQ(dir.read("stderr"), "");
  const std::string session = dir.read("session");
  const std::size_t lineEnd = session.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(session.substr(0, lineEnd + 1), session.substr(lineEnd + 1));  // session id = pid
}

// The time limit ends a command that ignores SIGTERM too: SIGKILL follows two seconds later.
// Without a host nothing is shown and no key is watched.
TEST_F(PrinterTest, TimeLimitEndsEvenACommandThatIgnoresTerm) {
  PrinterSettings settings;
  settings.target = "|trap '' TERM; echo $$ > '" + dir.file("pid") + "'; sleep 1000";
  settings.timeoutSeconds = 1;
  auto printer = makePrinter(settings);
  const auto started = std::chrono::steady_clock::now();
  const PrintResult result = job(*printer, "text\r\n", "");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.failure, PrintFailure::TimedOut);
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::seconds(8));
  const pid_t pid = std::stoi(dir.read("pid"));
  EXPECT_NE(kill(pid, 0), 0);  // reaped, so gone
}

// A host that presses a key as soon as the note is up.
class KeyAtNote final : public PrintWaitHost {
 public:
  KeyAtNote() {
    if (pipe(keys_) != 0) keys_[0] = keys_[1] = -1;
  }
  ~KeyAtNote() {
    close(keys_[0]);
    close(keys_[1]);
  }
  KeyAtNote(const KeyAtNote&) = delete;
  KeyAtNote& operator=(const KeyAtNote&) = delete;

  void showWaitNote(bool printer) override {
    ++notes;
    printerNote = printer;
    if (write(keys_[1], "x", 1) != 1) ADD_FAILURE();
  }
  int keyDescriptor() const override { return keys_[0]; }
  int takeCancelKey() override {
    char key;
    return read(keys_[0], &key, 1) == 1 ? 1 : -1;
  }
  int notes = 0;
  bool printerNote = false;  // the last note was the file's or device's

 private:
  int keys_[2];
};

TEST_F(PrinterTest, AKeyAfterTheNoteCancelsTheJob) {
  KeyAtNote host;
  PrinterSettings settings;
  settings.target = "|sleep 1000";
  Printer printer;
  std::string error;
  ASSERT_TRUE(printer.setUp(settings, Encoding::Utf8, &host, error)) << error;
  const auto started = std::chrono::steady_clock::now();
  const PrintResult result = job(printer, "text\r\n", "");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.failure, PrintFailure::Cancelled);
  EXPECT_EQ(host.notes, 1);
  EXPECT_GE(took, std::chrono::milliseconds(1900));  // not before the note
  EXPECT_LT(took, std::chrono::seconds(6));
}

// Without a printer named: paps piped to lp when both are there, lp alone (and the one note
// that Japanese needs paps, on the first print that goes out), or no printer.
TEST_F(PrinterTest, DefaultIsThePrintSystem) {
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";

  setenv("PATH", dir.path().c_str(), 1);
  auto none = makePrinter("");
  bool firstWrite = true;
  EXPECT_EQ(job(*none, "text\r\n", "", &firstWrite).failure, PrintFailure::NoPrinter);
  EXPECT_FALSE(firstWrite);

  // Stand-ins: lp keeps what it is given, paps what it was told and passes the text on.
  // PATH holds them alone, so that the system's own paps cannot be found.
  dir.write("lp", "#!/bin/sh\n/bin/cat >> '" + dir.file("printed") + "'\n");
  chmod(dir.file("lp").c_str(), 0755);
  auto lp = makePrinter("");
  const PrintResult first = job(*lp, "\x83\x41\r\n", "");
  EXPECT_TRUE(first.ok());
  EXPECT_TRUE(first.converterMissing);
  EXPECT_FALSE(job(*lp, "text\r\n", "").converterMissing);
  EXPECT_EQ(dir.read("printed"), "\xe3\x82\xa2\ntext\n");

  dir.write("paps", "#!/bin/sh\necho \"$@\" > '" + dir.file("told") + "'\n/bin/cat\n");
  chmod(dir.file("paps").c_str(), 0755);
  dir.write("printed", "");
  auto paps = makePrinter("");
  const PrintResult laidOut = job(*paps, "text\r\n", "");
  EXPECT_TRUE(laidOut.ok());
  EXPECT_FALSE(laidOut.converterMissing);
  EXPECT_EQ(dir.read("told"), "--font=IPAGothic 11 --lpi=5 --paper=a4 --encoding=UTF-8\n");
  EXPECT_EQ(dir.read("printed"), "text\n");

  setenv("PATH", savedPath.c_str(), 1);
}

// When lp fails, lpstat is asked whether the scheduler runs (in the C locale, whatever the
// caller's); only its "not running" makes the reason the scheduler. A command of the user's own is
// never asked about, and an lpstat that does not answer holds the job only for a while.
TEST_F(PrinterTest, AFailedPrintSystemAsksWhetherTheSchedulerRuns) {
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  setenv("PATH", dir.path().c_str(), 1);
  auto stub = [&](const std::string& name, const std::string& script) {
    dir.write(name, "#!/bin/sh\n" + script);
    chmod(dir.file(name).c_str(), 0755);
  };
  stub("lp", "/bin/cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1\n");
  const struct {
    const char* what;
    const char* target;
    const char* lpstat;  // none: not there
    PrintFailure failure;
  } cases[] = {
      {"not running", "",
       "[ \"$LC_ALL\" = C ] && [ \"$1\" = -r ] && echo 'scheduler is not running'\n",
       PrintFailure::SchedulerDown},
      {"running", "", "echo 'scheduler is running'\n", PrintFailure::ExitStatus},
      {"no lpstat", "", nullptr, PrintFailure::ExitStatus},
      {"no answer in time", "", "exec /bin/sleep 30\n", PrintFailure::ExitStatus},
      {"the user's own command", "|lp", "echo 'scheduler is not running'\n",
       PrintFailure::ExitStatus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(dir.file("lpstat").c_str());
    if (c.lpstat != nullptr) stub("lpstat", c.lpstat);
    auto printer = makePrinter(c.target);
    const auto started = std::chrono::steady_clock::now();
    const PrintResult result = job(*printer, "text\r\n", "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(detailOf(result), "lp: Error - No default destination.");
  }
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace mokuji
