// Line 24 of the real program in a terminal: which file did not open, why and how to leave, with
// Ctrl-D leaving from the parameter prompt; and why a print through the print system failed (no
// lp, a scheduler that is not running, lp's own words cut to the line).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

const std::string kNotice =
    "\x1b[2J\x1b[8;10Hファイルがオープンできません。\x1b[9;10H何かキーを押して下さい。";
const std::string kLine24 = "\x1b[24;1H\x1b[K";
const std::string kHint = "（終了は Ctrl-C）";
const std::string kBack = "\x1b[9;34H";  // where the notice left the cursor
const std::string kPrompt = "検索スイッチ(/N /C)を指定して下さい。\x1b[K";

std::string realFolder(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string folder = real != nullptr ? real : path;
  free(real);
  return folder;
}

// The columns of UTF-8 text the program wrote: a column for ASCII and the half-width katakana,
// two for every other character (as their Shift-JIS forms take).
std::size_t columnsOf(const std::string& utf8) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // U+FF61-U+FF9F: EF BD A1 to EF BE 9F.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    const bool halfWidthKana =
        n == 3 && b == 0xEF &&
        ((at(1) == 0xBD && at(2) >= 0xA1) || (at(1) == 0xBE && at(2) <= 0x9F));
    columns += n == 1 || halfWidthKana ? 1 : 2;
    i += n;
  }
  return columns;
}

Invocation inFolder(const std::string& folder, std::vector<std::string> args = {}) {
  return Invocation{
      std::move(args), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TERM=xterm"}, folder};
}

// `mokuji` where there is no MK.TXT: the notice, line 24 naming the file in its folder, the
// cursor back under the notice; then at the prompt Ctrl-D leaves with status 3 and the terminal
// as it was.
TEST(OpenFailurePty, TheNoticeNamesTheFileAndCtrlDLeaves) {
  TempDir dir;
  PtySession session(inFolder(dir.path()));
  ASSERT_TRUE(session.started());
  const std::string line = realFolder(dir.path()) + "/MK.TXT: No such file or directory" + kHint;
  std::string got;
  ASSERT_TRUE(session.readUntil(kBack, got));
  EXPECT_EQ(got, kNotice + kLine24 + line + kBack);
  EXPECT_LE(columnsOf(line), 79u);

  session.type("x");
  ASSERT_TRUE(session.readUntil(kPrompt, got));
  session.type("\x04");
  EXPECT_EQ(session.waitForEnd(), 3);
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
}

// A folder longer than the line gives way from its left; the name, the reason and the hint stay.
TEST(OpenFailurePty, ALongFolderIsShortenedFromTheLeft) {
  TempDir dir;
  std::string deep = dir.path();
  for (int i = 0; i < 4; ++i) {
    deep += "/folder-" + std::to_string(i) + "-of-a-deep-tree";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string folder = realFolder(deep);
  PtySession session(inFolder(deep, {"zv.txt", "/c"}));
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil(kBack, got));
  const std::size_t at = got.find(kLine24);
  ASSERT_NE(at, std::string::npos);
  const std::string line =
      got.substr(at + kLine24.size(), got.size() - at - kLine24.size() - kBack.size());
  const std::string tail = "/zv.txt: No such file or directory" + kHint;
  ASSERT_EQ(line.rfind("…", 0), 0u) << line;
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  const std::string kept = line.substr(3, line.size() - 3 - tail.size());
  EXPECT_EQ(folder.substr(folder.size() - kept.size()), kept);
  EXPECT_GT(kept.size(), 10u);
  EXPECT_EQ(columnsOf(line), 79u);  // no column more was needed, none was given away
  session.type("x");
  ASSERT_TRUE(session.readUntil(kPrompt, got));
  session.type("\x04");
  EXPECT_EQ(session.waitForEnd(), 3);
}

// Printing with no --printer, through the print system, where it cannot print. Each run prints
// the first record once and leaves; what line 24 said is returned.
class PrintSystemPty : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("MK.TXT", kFixtureIndex);
    ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
  }

  // A stand-in command in the folder bin/.
  void command(const std::string& name, const std::string& script) {
    dir.write("bin/" + name, "#!/bin/sh\n" + script);
    chmod(dir.file("bin/" + name).c_str(), 0755);
  }

  std::string reasonOfAPrint(std::vector<std::string> env) {
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("TERM=xterm");
    env.push_back("HOME=" + dir.path());
    PtySession session(Invocation{{"MK.TXT", "/n"}, env, dir.path()});
    EXPECT_TRUE(session.started());
    std::string got;
    EXPECT_TRUE(session.readUntil("何かキーを押して下さい", got));
    session.type("t19\r\r");
    EXPECT_TRUE(session.readUntil("終了（e）", got));
    session.type("p");
    const std::string failed = "プリンターに出力できませんでした。\a" + kLine24;
    EXPECT_TRUE(session.readUntil(failed, got, 6000));
    // The reason is all that follows, until the program waits for the next key.
    std::string reason = got.substr(got.find(failed) + failed.size()) + session.readQuietly(300);
    session.type("en");
    EXPECT_EQ(session.waitForEnd(), 78);
    return reason;
  }

  TempDir dir;
};

TEST_F(PrintSystemPty, WithoutLpTheLineNamesItAndItsPackage) {
  EXPECT_EQ(reasonOfAPrint({"PATH=" + dir.file("bin")}),
            "lp コマンドがありません（cups-client パッケージにあります）。");
}

// The print system's own lp and lpstat, told to ask a server that is not there: lp says only
// "No default destination", and the line says that the scheduler is not running.
TEST_F(PrintSystemPty, ASchedulerThatIsNotRunningIsNamed) {
  if (access("/usr/bin/lp", X_OK) != 0 || access("/usr/bin/lpstat", X_OK) != 0) {
    GTEST_SKIP() << "cups-client is not installed";
  }
  EXPECT_EQ(reasonOfAPrint({"PATH=/usr/bin:/bin", "CUPS_SERVER=" + dir.file("no-cupsd.sock")}),
            "CUPS のスケジューラーが動いていません（sudo systemctl start cups）。");
}

// With the scheduler running, lp's own words are the reason; words longer than the line are cut
// after the last whole word that fits, before the ellipsis.
TEST_F(PrintSystemPty, LpsOwnWordsCutAfterAWord) {
  command("lpstat", "echo 'scheduler is running'\n");
  const struct {
    const char* what;
    std::string said;
    std::string shown;
  } cases[] = {
      {"short", "lp: Error - No default destination.", "lp: Error - No default destination."},
      {"longer than the line",
       "lp: Error - The printer or class does not exist, and the queue that LPDEST names is not "
       "there either.",
       "lp: Error - The printer or class does not exist, and the queue that LPDEST…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    command("lp", "/bin/cat > /dev/null\necho '" + c.said + "' >&2\nexit 1\n");
    EXPECT_EQ(reasonOfAPrint({"PATH=" + dir.file("bin")}), c.shown);
  }
  EXPECT_LE(columnsOf(cases[1].shown), 79u);
}

}  // namespace
}  // namespace mokuji
