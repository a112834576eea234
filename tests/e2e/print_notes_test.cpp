// What a print job carries and says, with the real program: its title in MOKUJI_JOB_TITLE (UTF-8)
// for a record, for the record screen's list and for the batch's --print; on a terminal the last
// line after a print that went through (what the command said on its standard output, that the
// printer's file was made, that the job went), and through a pipe nothing of it; the batch's list
// passes the command's words on to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PtySession;
using testing::TempDir;

// Two records of periodical 2 holding "kw".
const std::string kIndex =
    "1990,4,first kw,sub,kind,1,2,Sato\r\n"
    "1991,5,second kw,sub,kind,3,4,Suzuki\r\n";

// A print command that keeps the job's title and says a request id on its standard output.
std::string titleKeeper(const TempDir& dir) {
  return "--printer=|printf '%s\\n' \"$MOKUJI_JOB_TITLE\" >> '" + dir.file("titles") +
         "'; cat > /dev/null; echo 'request id is Q-7 (1 file(s))'";
}

TEST(PrintNotes, EveryJobCarriesItsTitle) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  // p on the first record, n, a: two jobs.
  const testing::PipedResult dialogue = testing::runPiped(
      Invocation{
          {titleKeeper(dir), "MK.TXT", "/n"}, {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"}, dir.path()},
      "xkw\r\rpnaen");
  EXPECT_EQ(dialogue.code, 78);
  EXPECT_EQ(dialogue.out.find("Q-7"), std::string::npos) << "through a pipe nothing is said";
  const testing::PipedResult batch = testing::runPiped(
      Invocation{{"--print", titleKeeper(dir), "-e", "kw", "-e", "second", "MK.TXT"},
                 {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"},
                 dir.path()},
      "");
  EXPECT_EQ(batch.code, 0);
  EXPECT_EQ(batch.out, "");
  EXPECT_EQ(batch.err, "mokuji: request id is Q-7 (1 file(s))\n");
  EXPECT_EQ(dir.read("titles"),
            "ミケルナ 1990 first kw\n"
            "mokuji: kw (2 hits)\n"
            "mokuji: kw second (1 hit)\n");
}

// The program's own MOKUJI_JOB_TITLE does not reach the command: the job's does.
TEST(PrintNotes, TheJobsTitleTakesThePlaceOfTheEnvironments) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  const testing::PipedResult batch = testing::runPiped(
      Invocation{{"--print", titleKeeper(dir), "-e", "first", "MK.TXT"},
                 {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "MOKUJI_JOB_TITLE=stale"},
                 dir.path()},
      "");
  EXPECT_EQ(batch.code, 0);
  EXPECT_EQ(dir.read("titles"), "mokuji: first (1 hit)\n");
}

// On a terminal: the command's first line of standard output after a print, that the job went
// when it says nothing, that a --printer file was made at its first print (and only then).
TEST(PrintNotes, TheLastLineAfterAPrintOnATerminal) {
  const std::string sent = "\x1b[24;1H\x1b[K印刷ジョブを送りました";
  const struct {
    const char* name;
    std::string printer;
    std::vector<std::string> notes;  // after the first and the second p
  } cases[] = {
      {"the command's words",
       "--printer=|cat > /dev/null; echo; echo 'request id is Q-7'",
       {sent + "：request id is Q-7", sent + "：request id is Q-7"}},
      {"a command that says nothing", "--printer=|cat > /dev/null", {sent + "。", sent + "。"}},
      {"a file made by the first print",
       "--printer=made.txt",
       {"\x1b[24;1H\x1b[K印刷先のファイルを新しく作りました。", sent + "。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("MK.TXT", kIndex);
    PtySession session(Invocation{{c.printer, "MK.TXT", "/n"},
                                  {"LC_ALL=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"},
                                  dir.path()});
    ASSERT_TRUE(session.started());
    std::string got;
    ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
    session.type("xkw\r");
    ASSERT_TRUE(session.readUntil("［y/n(CR)］", got));
    session.type("\r");
    ASSERT_TRUE(session.readUntil("終了（e）", got));
    for (const std::string& note : c.notes) {
      session.type("p");
      EXPECT_TRUE(session.readUntil(note, got)) << got;
    }
    session.type("e");
    ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
    session.type("n");
    EXPECT_EQ(session.waitForEnd(), 78);
  }
}

}  // namespace
}  // namespace mokuji
