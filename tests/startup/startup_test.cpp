// Start-up: the parameter text, the name check, opening the file, the title screen and the prompt.
#include "startup/startup.hpp"

#include <gtest/gtest.h>

#include "startup/parameters.hpp"
#include "support/run_program.hpp"

namespace mokuji {
namespace {

using testing::occurrences;
using testing::runProgram;
using testing::str;
using testing::titleScreen;

enum class Expected { Prompt, BadName, Accepted };

struct ParameterCase {
  const char* text;
  Expected outcome;
  const char* name;   // the data file name taken, when there is a word
  std::uint8_t code;  // periodical, when accepted
  SwitchLetter switchLetter;
};

// Each parameter line through the split and the name check; the empty command tail stands for
// the default text.
TEST(StartupParameters, SplitsChecksAndChooses) {
  const ParameterCase cases[] = {
      {"", Expected::Accepted, "MK.TXT", 2, SwitchLetter::Folded},  // the default text
      {"   ", Expected::Prompt, "", 0, SwitchLetter::None},         // spaces are not empty
      {"a:\\index\\zv.txt /C", Expected::Accepted, "a:\\index\\zv.txt", 1, SwitchLetter::Exact},
      {"A:\\DATA\\XYMK.TXT", Expected::Accepted, "A:\\DATA\\XYMK.TXT", 2, SwitchLetter::None},
      {"pw.Txt /n", Expected::Accepted, "pw.Txt", 3, SwitchLetter::Folded},
      {"DG.TXT", Expected::Accepted, "DG.TXT", 4, SwitchLetter::None},
      {"om.txt /c", Expected::Accepted, "om.txt", 5, SwitchLetter::Exact},
      {"MK.TXT /x", Expected::Prompt, "MK.TXT", 0, SwitchLetter::None},
      {"MK.TXT /nn", Expected::Prompt, "MK.TXT", 0, SwitchLetter::None},
      {"MK.TXT -n", Expected::Prompt, "MK.TXT", 0, SwitchLetter::None},
      {"MK.TXT /c rest", Expected::Accepted, "MK.TXT", 2, SwitchLetter::Exact},
      {"MK.TXT /c /x more", Expected::Accepted, "MK.TXT", 2, SwitchLetter::Exact},
      {"MK.TXT\t/n", Expected::BadName, "MK.TXT\t/n", 0, SwitchLetter::None},
      {"MK.TXT\x81\x40/n", Expected::BadName, "MK.TXT\x81\x40/n", 0, SwitchLetter::None},
      {"MK.TXT/n", Expected::BadName, "MK.TXT/n", 0, SwitchLetter::None},
      {"MK.DAT", Expected::BadName, "MK.DAT", 0, SwitchLetter::None},
      {"MK.TXTX", Expected::BadName, "MK.TXTX", 0, SwitchLetter::None},
      {"K.TXT", Expected::BadName, "K.TXT", 0, SwitchLetter::None},
      {"XX.TXT", Expected::BadName, "XX.TXT", 0, SwitchLetter::None},
      {"MK,TXT", Expected::BadName, "MK,TXT", 0, SwitchLetter::None},
      {"   MK.TXT     /N", Expected::Accepted, "MK.TXT", 2, SwitchLetter::Folded},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = *c.text == '\0' ? kDefaultParameterText : c.text;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const Parameters parsed = parseParameters(bytes, text.size());
    if (parsed.wordCount > 0) {
      EXPECT_EQ(text.substr(parsed.name().start, parsed.name().length), std::string(c.name));
    }
    if (c.outcome == Expected::Prompt) {
      EXPECT_FALSE(parsed.ok);
      continue;
    }
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.switchLetter, c.switchLetter);
    const Periodical* row = periodicalOfFileName(bytes + parsed.name().start, parsed.name().length);
    if (c.outcome == Expected::BadName) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->code, c.code);
  }
}

TEST(StartupParameters, AWordLongerThanTheNameBufferIsKeptWhole) {
  const std::string name = std::string(60, 'd') + "/" + std::string(40, 'e') + "/ZV.TXT";
  ScriptedPlatform platform;
  platform.addFile(name, "");
  EXPECT_EQ(runProgram(platform, "  " + name + " /c"), kExitEndOfInput);  // at the title
  EXPECT_EQ(platform.lastOpenName(), name);
  EXPECT_EQ(platform.lastOpenOrigin(), NameOrigin::CommandLine);
  EXPECT_EQ(platform.screen(), titleScreen(msg::kTitleZV));
}

TEST(StartupTitle, EachPeriodicalShowsItsTitleAndWaitsForAKey) {
  const struct {
    const char* file;
    std::string_view title;
  } cases[] = {{"ZV.TXT", msg::kTitleZV},
               {"MK.TXT", msg::kTitleMK},
               {"PW.TXT", msg::kTitlePW},
               {"DG.TXT", msg::kTitleDG},
               {"OM.TXT", msg::kTitleOM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedPlatform platform;
    platform.addFile(c.file, "");
    platform.typeKeys("q");  // acknowledges the title; then the keys run out at the keyword prompt
    EXPECT_EQ(runProgram(platform, std::string(c.file) + " /n"), kExitEndOfInput);
    EXPECT_EQ(platform.screen(), titleScreen(c.title) + str(msg::kKeywordPrompt));
  }
}

// Literal bytes for two titles, so that the table cannot hide a wrong column or a missing space.
TEST(StartupTitle, TitleBytes) {
  EXPECT_EQ(msg::kTitleZV,
            "\x1b[8;22H\x83]\x83\x94\x83"
            "F\x83\x8b\x83J\x81@\x91\x8d\x96\xda\x8e\x9f");
  EXPECT_EQ(msg::kTitleOM,
            "\x1b[8;24H\x83I\x83\x80\x83\x8a\x83J\x81@\x91\x8d\x96\xda\x8e\x9f\x81@");
  EXPECT_EQ(msg::kTitleTail.substr(0, 8), "\x1b[10;30H");
}

TEST(StartupPrompt, FailuresLeadToThePromptUntilAFileOpens) {
  ScriptedPlatform platform;
  platform.addFile("data/PW.TXT", "");
  platform.addDirectory("dir/MK.TXT");
  // Bad name: key. Prompt: a directory (open fails): key. Prompt: bad switch, at once the prompt
  // again. Prompt: a good name, then the title's key.
  platform.typeKeys("k");
  platform.typeKeys("dir/MK.TXT\r");
  platform.typeKeys("k");
  platform.typeKeys("data/PW.TXT /q\r");
  platform.typeKeys("data/PW.TXT /C\r");
  platform.typeKeys("t");
  EXPECT_EQ(runProgram(platform, "MK.DAT"), kExitEndOfInput);
  const std::string expected = str(msg::kBadFileName) + str(msg::kParameterPrompt) + "dir/MK.TXT" +
                               str(msg::kOpenFailed) + str(msg::kParameterPrompt) +
                               "data/PW.TXT /q" + str(msg::kParameterPrompt) + "data/PW.TXT /C" +
                               titleScreen(msg::kTitlePW) + str(msg::kKeywordPrompt);
  EXPECT_EQ(platform.screen(), expected);
  EXPECT_EQ(platform.lastOpenOrigin(), NameOrigin::Typed);
}

TEST(StartupPrompt, SpacesOnlyShowThePromptAtOnceAndAMissingFileTheOpenMessage) {
  ScriptedPlatform platform;
  platform.typeKeys("MK.TXT\r");  // not there
  platform.typeKeys("k");
  EXPECT_EQ(runProgram(platform, " "), kExitEndOfInput);
  EXPECT_EQ(platform.screen(), str(msg::kParameterPrompt) + "MK.TXT" + str(msg::kOpenFailed) +
                                   str(msg::kParameterPrompt));
}

TEST(StartupPrompt, TheTypedLineHoldsFiftyNineBytes) {
  ScriptedPlatform platform;
  platform.typeKeys(std::string(70, 'a') + "\r");
  EXPECT_EQ(runProgram(platform, " "), kExitEndOfInput);
  // 59 bytes echoed, then a BEL for each of the 11 refused bytes, then the bad-name message.
  const std::string screen = platform.screen();
  const std::string afterPrompt = screen.substr(msg::kParameterPrompt.size());
  EXPECT_EQ(afterPrompt.substr(0, 59), std::string(59, 'a'));
  EXPECT_EQ(afterPrompt.substr(59, 11), std::string(11, '\x07'));
  EXPECT_EQ(afterPrompt.substr(70), str(msg::kBadFileName));
}

}  // namespace
}  // namespace mokuji
