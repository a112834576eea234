// The real program with its keys from a pipe: byte-exact screens in Shift-JIS, translation for
// a UTF-8 or EUC-JP terminal, Enter as CR, LF or CR LF, the end of input, the data file checks
// and the launcher's options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

std::string str(std::string_view text) { return std::string(text); }

const std::string kTitle = str(msg::kClearScreen) + str(msg::kTitleMK) + str(msg::kTitleTail);

class PipeRun : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("MK.TXT", kFixtureIndex); }

  Invocation invocation(std::vector<std::string> args,
                        std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"}) {
    return Invocation{std::move(args), std::move(env), dir.path()};
  }

  TempDir dir;
};

// The default parameter text opens MK.TXT; the end of input at the title ends the run with 3,
// with nothing after the title: the cursor's move under the screen is for terminals only.
TEST_F(PipeRun, TitleByteForByteThenEndOfInput) {
  const PipedResult run = runPiped(invocation({"--encoding=shift_jis"}), "");
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, kTitle);
  EXPECT_EQ(run.err, "");
}

// Keys are echoed like typed keys; the input ending in the middle of a line also ends with 3.
TEST_F(PipeRun, EndOfInputInLineEntry) {
  const PipedResult run = runPiped(invocation({"--encoding=shift_jis"}), "xab\x83\x4a");
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, kTitle + str(msg::kKeywordPrompt) + "ab\x83\x4a");
}

// CR, LF and CR LF are each one Enter: the title takes one, an empty keyword line asks again.
TEST_F(PipeRun, EnterIsCrOrLfOrCrLf) {
  struct Case {
    const char* keys;
    int prompts;
  };
  const Case cases[] = {{"\r", 1},   {"\n", 1},       {"\r\n", 1}, {"\r\r", 2},
                        {"\n\n", 2}, {"\r\n\r\n", 2}, {"\n\r", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.keys)));
    const PipedResult run = runPiped(invocation({"--encoding=shift_jis"}), c.keys);
    EXPECT_EQ(run.code, 3);
    std::string expected = kTitle;
    for (int i = 0; i < c.prompts; ++i) expected += msg::kKeywordPrompt;
    EXPECT_EQ(run.out, expected);
  }
}

// The title in the terminal's encoding: from the locale with auto (the C locale gets UTF-8),
// or as the option says whatever the locale.
TEST_F(PipeRun, TitleInTheTerminalsEncoding) {
  struct Case {
    const char* option;
    const char* locale;
    std::string title;
  };
  const std::string utf8 = "ミケルナ　総目次";
  const Case cases[] = {
      {"--encoding=auto", "LC_ALL=C.UTF-8", utf8},
      {"--encoding=auto", "LC_ALL=C", utf8},
      {"--encoding=utf-8", "LC_ALL=C", utf8},
      {"--encoding=euc-jp", "LC_ALL=C.UTF-8",
       "\xa5\xdf\xa5\xb1\xa5\xeb\xa5\xca\xa1\xa1\xc1\xed\xcc\xdc\xbc\xa1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.locale);
    const PipedResult run = runPiped(invocation({c.option}, {c.locale}), "");
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out.substr(0, 4 + 7 + c.title.size()), "\x1b[2J\x1b[8;24H" + c.title);
  }
}

// Typed UTF-8 reaches the program as Shift-JIS, whose echo comes back as UTF-8; Backspace takes
// a whole character. A character Shift-JIS cannot hold is refused with BEL.
TEST_F(PipeRun, TypedUtf8IsShiftJisInside) {
  const PipedResult run = runPiped(invocation({"--encoding=utf-8"}),
                                   "x"
                                   "カa\x7f"
                                   "\xf0\x9f\x98\x80"
                                   "ｶ\x7f");
  EXPECT_EQ(run.code, 3);
  const std::size_t prompt = run.out.find("入力して下さい。");
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_EQ(run.out.substr(prompt + std::string("入力して下さい。").size()), "カa\b \b\aｶ\b \b");
}

// Only regular files open; a FIFO is refused at once instead of waiting for a writer.
TEST_F(PipeRun, DataFileMustBeARegularFile) {
  ASSERT_EQ(mkdir(dir.file("DIRMK.TXT").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("FIFOMK.TXT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", dir.file("DEVMK.TXT").c_str()), 0);
  for (const char* name : {"DIRMK.TXT", "FIFOMK.TXT", "DEVMK.TXT", "NONEMK.TXT"}) {
    SCOPED_TRACE(name);
    const PipedResult run = runPiped(invocation({"--encoding=shift_jis", name}), "");
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out, str(msg::kOpenFailed));
  }
}

// A name from the command line is opened as given; a typed one (Shift-JIS inside) is opened by
// the bytes it was typed as, in the terminal's encoding.
TEST_F(PipeRun, FileNamesInTheTerminalsEncoding) {
  dir.write("目次MK.TXT", kFixtureIndex);
  const std::string utf8Title = "ミケルナ　総目次";

  const PipedResult given = runPiped(invocation({"--encoding=utf-8", "目次MK.TXT"}), "");
  EXPECT_EQ(given.code, 3);
  EXPECT_NE(given.out.find(utf8Title), std::string::npos);

  const PipedResult typed =
      runPiped(invocation({"--encoding=utf-8", "NONEMK.TXT"}), "x目次MK.TXT\n");
  EXPECT_EQ(typed.code, 3);
  EXPECT_NE(typed.out.find("目次MK.TXT"), std::string::npos);  // the echo
  EXPECT_NE(typed.out.find(utf8Title), std::string::npos);
}

TEST_F(PipeRun, LauncherOptions) {
  const PipedResult unknown = runPiped(invocation({"--colour"}), "");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.out, "");
  ASSERT_FALSE(unknown.err.empty());
  EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1);  // one line

  // The printer's time limit is whole seconds, 1 to a day; line ends are crlf or lf.
  for (const char* bad : {"--printer-timeout=0", "--printer-timeout=86401", "--printer-timeout=5s",
                          "--printer-timeout=", "--printer-timeout", "--printer-line-ends=cr"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(runPiped(invocation({bad}), "").code, 2);
  }
  EXPECT_EQ(runPiped(invocation({"--printer-timeout=86400", "--printer-line-ends=crlf",
                                 "--printer-line-ends=lf", "--printer-timeout=1"}),
                     "")
                .code,
            3);

  const PipedResult help = runPiped(invocation({"--help"}), "");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: mokuji", 0), 0u);

  const PipedResult version = runPiped(invocation({"--version"}), "");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "mokuji 1.0.0");
}

}  // namespace
}  // namespace mokuji
