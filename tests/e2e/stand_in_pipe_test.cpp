// The stand-ins with the real program on a Shift-JIS terminal and printer: codes CP932 has no
// character for and stray bytes are shown as on every other encoding, and a field's line feeds
// and beeps never act, on the screen or on paper.
#include <gtest/gtest.h>

#include <string>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

TEST(StandInsThroughAPipe, ShiftJisScreenAndPaperGetOnlyCP932) {
  TempDir dir;
  // The title: lead 0x80, 0xA0, lead 0xFD, the user-defined area, an unassigned code, a copy of A
  // and a kanji. The subtitle holds a beep, the kind a line feed.
  dir.write("MK.TXT",
            "1990,4,X\x80\x40\xa0\xfd\x40\xf0\x40\x81\xad\x85\x60\x8c\x9f Y,s\x07ub,k\nind,1,2,"
            "Sato\r\n");
  const std::string paper = dir.file("paper.txt");
  const PipedResult run =
      runPiped(Invocation{{"--encoding=shift_jis", "--printer=" + paper, "MK.TXT", "/c"},
                          {"LC_ALL=C", "PATH=/usr/bin:/bin"},
                          dir.path()},
               "xSato\r\rpen");
  EXPECT_EQ(run.code, 78);
  const std::string title = "X\x81\xac?\x81\xac\x81\xac\x81\xac\x82\x60\x8c\x9f Y\r\n";
  const std::string sub = std::string(msg::kLabelSubtitle) + "s?ub\r\n";
  const std::string kind = std::string(msg::kLabelKind) + "k?ind\r\n";
  for (const std::string& out : {run.out, dir.read("paper.txt")}) {
    EXPECT_NE(out.find(std::string(msg::kLabelMainTitle) + title + sub + kind), std::string::npos);
  }
  // The only beeps are none: no warning was due, and the field's beep is a stand-in.
  EXPECT_EQ(run.out.find('\a'), std::string::npos);
  EXPECT_EQ(dir.read("paper.txt").find('\a'), std::string::npos);
}

}  // namespace
}  // namespace mokuji
