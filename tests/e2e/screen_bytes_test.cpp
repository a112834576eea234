// The bytes that must not change: in a pseudo-terminal of 80 x 24 a record that fits is drawn as
// it always was (what a pipe gets, and the place on line 1); through a pipe a record taller than
// the screen is written whole, with l and Space doing nothing.
#include <gtest/gtest.h>

#include <string>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"
#include "present/record_bytes.hpp"

namespace mokuji {
namespace {

using test::str;
using testing::Invocation;
using testing::PtySession;
using testing::TempDir;

const std::string kIndex =
    "1990,4,first kw,sub,kind,1,2,Sato\r\n"
    "1991,5,second kw," +
    std::string(100, 's') +
    ",kind,3,4,Suzuki\r\n"
    "1992,6,third kw,sub,kind,5,6,Tanaka\r\n";

// From the first record screen to the again question.
std::string browsing(const std::string& out) {
  const std::size_t from = out.find("\x1b[2J\x1b[2;0H");
  const std::size_t to = out.find("もう一度検索を行ないますか");
  if (from == std::string::npos || to == std::string::npos) return "";
  return out.substr(from, to - from);
}

// The screen with the place on line 1 (a terminal's alone) left out.
std::string withoutPlace(std::string out) {
  const std::string back = "\x1b[23;75H";
  for (std::size_t at = out.find("\x1b[1;"); at != std::string::npos; at = out.find("\x1b[1;")) {
    const std::size_t end = out.find(back, at);
    if (end == std::string::npos) break;
    out.erase(at, end + back.size() - at);
  }
  return out;
}

TEST(ScreenBytes, AtEightyByTwentyFourARecordThatFitsIsAsItAlwaysWas) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  const std::string keys = "xkw\r\rnnnbpe";
  const std::vector<std::string> args = {"--color=never", "--printer=paper.txt", "MK.TXT", "/n"};

  std::vector<std::string> pipeArgs = args;
  pipeArgs.insert(pipeArgs.begin(), "--encoding=utf-8");
  const testing::PipedResult piped =
      testing::runPiped(Invocation{pipeArgs, {"LC_ALL=C", "TERM=xterm"}, dir.path()}, keys + "n");
  ASSERT_EQ(piped.code, 78);

  PtySession session(Invocation{args, {"LC_ALL=C.UTF-8", "TERM=xterm"}, dir.path()});
  ASSERT_TRUE(session.started());
  std::string all;
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type(keys);
  ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
  all += got;
  session.type("n");
  EXPECT_EQ(session.waitForEnd(), 78);

  const std::string onTerminal = browsing(all);
  ASSERT_FALSE(onTerminal.empty());
  EXPECT_NE(onTerminal.find("\x1b[1;74H１／３\x1b[23;75H"), std::string::npos);
  EXPECT_NE(onTerminal.find("\x1b[1;74H３／３\x1b[23;75H"), std::string::npos);
  // And the note that a print went through, which only a terminal gets.
  std::string withoutNote = withoutPlace(onTerminal);
  const std::string note = "\x1b[24;1H\x1b[K印刷ジョブを送りました。";
  for (std::size_t at; (at = withoutNote.find(note)) != std::string::npos;) {
    withoutNote.erase(at, note.size());
  }
  EXPECT_EQ(withoutNote, browsing(piped.out));
}

// Through a pipe: the add question as it was (l is no answer there), the tall record written
// whole as one long screen, Space and l ignored without a byte.
TEST(ScreenBytes, ThroughAPipeATallRecordIsWrittenWhole) {
  TempDir dir;
  const std::string summary(1000, 'x');
  dir.write("ZV.TXT", "1990,4,tall kw,sub,kind,1,2,Sato," + summary + "\r\n");
  const testing::PipedResult run = testing::runPiped(
      Invocation{{"--encoding=shift_jis", "ZV.TXT", "/n"}, {"LC_ALL=C"}, dir.path()},
      "xkw\rl\r len");
  EXPECT_EQ(run.code, 78);

  std::string wrapped;
  for (int line = 0; line < 17; ++line)
    wrapped += std::string(58, 'x') + str(msg::kContinuationIndent);
  wrapped += std::string(14, 'x') + "\r\n";
  const std::string record =
      test::screenOf(test::inQuotes("kw"), {"1990\r\n", "4\r\n", "tall kw\r\n", "sub\r\n",
                                            "kind\r\n", "1\r\n", "2\r\n", "Sato\r\n", wrapped});
  const std::string expected = str(msg::kClearScreen) + str(msg::kTitleZV) + str(msg::kTitleTail) +
                               str(msg::kKeywordPrompt) + "kw" + str(msg::kSearching) +
                               str(msg::kResultHead) + "\x82\x50" + str(msg::kResultTail) +
                               str(msg::kAddQuestion) + str(msg::kAddQuestion) + record +
                               str(msg::kBrowseMenu) + str(msg::kAgainQuestion);
  EXPECT_EQ(run.out, expected);
}

// However the program ends on a taller terminal, the cursor goes to the start of its last line,
// which is erased, so that the shell's prompt comes under the screen and not in its middle.
TEST(ScreenBytes, TheWayOutEndsOnATallerTerminalsLastLine) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "Ctrl-C" : "n at the again question");
    PtySession session(
        Invocation{{"--color=never", "MK.TXT", "/n"}, {"LC_ALL=C.UTF-8", "TERM=xterm"}, dir.path()},
        testing::Wiring::OneTerminal, 40, 100);
    ASSERT_TRUE(session.started());
    std::string got;
    ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
    session.type(interrupted ? "x\x03" : "xnothing\r");
    if (!interrupted) {
      ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
      EXPECT_NE(got.find("\x1b[38;24H"), std::string::npos);  // the again question at the bottom
      session.type("n");
    }
    EXPECT_EQ(session.waitForEnd(), interrupted ? 128 + SIGINT : 78);
    const std::string rest = session.readQuietly(200);
    EXPECT_NE(rest.find("\x1b[40;1H\x1b[K\r"), std::string::npos);
    EXPECT_EQ(rest.find("\x1b[24;1H"), std::string::npos);
  }
}

}  // namespace
}  // namespace mokuji
