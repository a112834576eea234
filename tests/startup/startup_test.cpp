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

// On a terminal the open-failure notice gets line 24: the file as tried (with the folder of a
// relative name), the system's reason and how to leave, in at most 79 columns. A folder too long
// for the line gives way from its left, in whole characters; a name too long gives way last.
TEST(StartupOpenFailure, LineTwentyFourSaysWhichFileWhyAndHowToLeave) {
  const std::string reason = ": No such file or directory";
  const std::string hint = str(msg::kLeaveHint);
  const std::string dots = str(msg::kEllipsis);
  // Room for the path on a line with the reason above: 79 - 27 - 17 columns.
  const std::size_t room = 79 - reason.size() - hint.size();
  const std::string me = "\x96\xda";  // 目, two columns
  const std::string longFolder = "/home/" + std::string(60, 'd') + "/index";
  const std::string kanjiFolder = "/" + [&] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += me;
    return s;
  }();
  const std::string longName = std::string(40, 'n') + "/" + std::string(40, 'm') + "/MK.TXT";
  const struct {
    const char* what;
    std::string folder;
    std::string name;
    const char* refusal;  // else the file is missing
    std::string path;     // as line 24 shows it
    std::string why;
  } cases[] = {
      {"a relative name", "/home/user", "MK.TXT", nullptr, "/home/user/MK.TXT", reason},
      {"with a folder of its own", "/home/user", "data/zv.txt", nullptr, "/home/user/data/zv.txt",
       reason},
      {"a name from the root", "/home/user", "/srv/MK.TXT", nullptr, "/srv/MK.TXT", reason},
      {"the root folder", "/", "MK.TXT", nullptr, "/MK.TXT", reason},
      {"no folder known", "", "MK.TXT", nullptr, "MK.TXT", reason},
      {"not readable", "/home/user", "MK.TXT", "Permission denied", "/home/user/MK.TXT",
       ": Permission denied"},
      {"a long folder gives way from its left", longFolder, "MK.TXT", nullptr,
       dots + longFolder.substr(longFolder.size() - (room - 2 - 7)) + "/MK.TXT", reason},
      // 23 columns are left for the folder: 11 whole characters, and the odd column stays empty.
      {"in whole characters", kanjiFolder, "xy/MK.TXT", nullptr,
       dots + kanjiFolder.substr(kanjiFolder.size() - 22) + "/xy/MK.TXT", reason},
      {"a name too long for the line keeps its end", "/home/user", longName, nullptr,
       dots + longName.substr(longName.size() - (room - 2)), reason},
      {"control bytes are stand-ins", "/home/\x1b[2J", "a\nb\aMK.TXT", nullptr,
       "/home/?[2J/a?b?MK.TXT", reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform platform;
    platform.setScreenTraits(ScreenTraits{true, false, true});
    platform.setWorkingFolder(c.folder);
    if (c.refusal != nullptr) platform.refuseOpen(c.name, c.refusal);
    platform.typeKeys("k");  // dismisses the notice; the input ends at the prompt
    EXPECT_EQ(runProgram(platform, c.name), kExitEndOfInput);
    const std::string line = c.path + c.why + hint;
    EXPECT_EQ(platform.screen(), str(msg::kOpenFailed) + str(msg::kOpenFailedReasonLine) + line +
                                     "\x1b[9;34H" + str(msg::kParameterPrompt));
    EXPECT_LE(line.size(), 79u);  // one column a Shift-JIS byte
  }
}

// Ctrl-D on the empty parameter line ends the program as the end of the input does; typed after
// some text, or at any other prompt, it is refused with a beep like every control key.
TEST(StartupPrompt, CtrlDOnTheEmptyLineEnds) {
  ScriptedPlatform platform;
  platform.typeKeys("ab\x04\x7f\x7f\x04MK.TXT\r");
  EXPECT_EQ(runProgram(platform, " "), kExitEndOfInput);
  EXPECT_EQ(platform.screen(), str(msg::kParameterPrompt) + "ab\a\b \b\b \b");
  EXPECT_EQ(platform.keysLeft(), 7u);  // nothing after Ctrl-D is read

  ScriptedPlatform keyword;
  keyword.addFile("MK.TXT", "");
  keyword.typeKeys("t\x04");
  EXPECT_EQ(runProgram(keyword, "MK.TXT /n"), kExitEndOfInput);
  EXPECT_EQ(keyword.screen(), titleScreen(msg::kTitleMK) + str(msg::kKeywordPrompt) + "\a");
}

}  // namespace
}  // namespace mokuji
