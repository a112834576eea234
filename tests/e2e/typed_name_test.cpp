// A file name typed at the parameter prompt opens by the bytes the terminal sent, so that names
// whose characters come back from Shift-JIS as others (〜 U+301C, − U+2212, ‖ U+2016) open as
// they open from the command line; the Shift-JIS form still decides the periodical and is echoed.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

TEST(TypedNames, OpenAsTypedInTheTerminalsEncoding) {
  const std::string title = "ミケルナ　総目次";
  const struct {
    const char* name;
    const char* file;
    const char* typed;
  } cases[] = {
      {"wave dash", "資料〜MK.TXT", "資料〜MK.TXT"},
      {"minus sign and double vertical line", "a−b‖MK.TXT", "a−b‖MK.TXT"},
      {"after a Backspace", "資料〜MK.TXT", "資料〜Ω\x7fMK.TXT"},
      {"after a Backspace over the whole name", "資料〜MK.TXT", "x〜\x7f\x7f資料〜MK.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write(c.file, kFixtureIndex);
    const PipedResult run =
        runPiped(Invocation{{"--encoding=utf-8", "NONEMK.TXT"}, {"LC_ALL=C.UTF-8"}, dir.path()},
                 std::string("x") + c.typed + "\n");
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.out.find(title), std::string::npos);
  }
}

}  // namespace
}  // namespace mokuji
