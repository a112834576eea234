// The search dialogue, walked through its states with scripted keys over a small index.
#include "dialogue/dialogue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"

namespace mokuji {
namespace {

using testing::occurrences;
using testing::runProgram;
using testing::str;
using testing::titleScreen;

// Eight fields, CR LF line ends, the first record at offset 0.
std::string index(std::initializer_list<const char*> titles) {
  std::string file;
  int year = 1990;
  for (const char* title : titles) {
    file += std::to_string(year++) + ",4," + title + ",sub,article,12,3,author\r\n";
  }
  return file;
}

// カタカナ in three written forms, an ASCII word in two cases, and one record with neither.
const std::string kIndex = index({
    "\x83J\x83^\x83J\x83i apple",              // カタカナ
    "\x82\xa9\x82\xbd\x82\xa9\x82\xc8 APPLE",  // かたかな
    "\xb6\xc0\xb6\xc5 pear",                   // ｶﾀｶﾅ
    "nothing here",
});

std::string countScreen(const char* fullWidthDigits) {
  return str(msg::kResultHead) + fullWidthDigits + str(msg::kResultTail);
}

constexpr const char* kOne = "\x82\x50";
constexpr const char* kTwo = "\x82\x51";
constexpr const char* kThree = "\x82\x52";

struct Session {
  ScriptedPlatform platform;
  int code = 0;
  const std::string& screen() const { return platform.screen(); }
};

// Title key, then the given keys; the session ends where the keys run out or at the exit.
void run(Session& s, const char* tail, const std::string& keys, const std::string& file = kIndex) {
  s.platform.addFile("MK.TXT", file);
  s.platform.typeKeys("t" + keys);
  s.code = runProgram(s.platform, tail);
}

TEST(Dialogue, FoldedSwitchAsksNoModeAndCountsEveryWrittenForm) {
  Session s;
  // カタカナ, count, Enter to browse, e to end browsing, n to leave.
  run(s, "MK.TXT /n", "\x83J\x83^\x83J\x83i\r\rEn");
  EXPECT_EQ(s.code, kExitDeclined);
  EXPECT_EQ(occurrences(s.screen(), msg::kModeQuestion), 0);
  EXPECT_NE(s.screen().find(countScreen(kThree) + str(msg::kAddQuestion)), std::string::npos);
  EXPECT_EQ(occurrences(s.screen(), msg::kAgainQuestion), 1);
}

TEST(Dialogue, ExactSwitchMatchesBytesAsTyped) {
  Session s;
  run(s, "MK.TXT /c", "\x83J\x83^\x83J\x83i\rnen");
  EXPECT_EQ(s.code, kExitDeclined);
  EXPECT_EQ(occurrences(s.screen(), msg::kModeQuestion), 0);
  EXPECT_NE(s.screen().find(countScreen(kOne)), std::string::npos);
}

TEST(Dialogue, ModeQuestionAnswers) {
  const struct {
    const char* what;
    std::string answer;  // typed at the mode question, through Enter
    int questions;       // how often the question is written
    const char* count;   // hits for "apple"
  } cases[] = {
      {"Enter alone folds", "\r", 1, kTwo},
      {"y folds", "y\r", 1, kTwo},
      {"Y folds", "Y\r", 1, kTwo},
      {"full-width y folds", "\x82\x99\r", 1, kTwo},
      {"full-width Y folds", "\x82\x78\r", 1, kTwo},
      {"n is exact", "n\r", 1, kOne},
      {"N is exact", "N\r", 1, kOne},
      {"full-width n is exact", "\x82\x8e\r", 1, kOne},
      {"full-width N is exact", "\x82\x6d\r", 1, kOne},
      {"two letters ask again", "ye\rn\r", 2, kOne},
      {"another letter asks again", "x\r\r", 2, kTwo},
      {"a kanji asks again", "\x8a\xbf\ry\r", 2, kTwo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    run(s, "MK.TXT", "apple\r" + c.answer + "\ren");
    EXPECT_EQ(s.code, kExitDeclined);
    EXPECT_EQ(occurrences(s.screen(), msg::kModeQuestion), c.questions);
    EXPECT_NE(s.screen().find(countScreen(c.count)), std::string::npos);
  }
}

TEST(Dialogue, TheModeQuestionIsAskedForAddedKeywordsToo) {
  Session s;
  // apple folded (2 hits), add: y; "APPLE" exact leaves 1; browse, end, leave.
  run(s, "MK.TXT", "apple\r\ryAPPLE\rn\r\ren");
  EXPECT_EQ(s.code, kExitDeclined);
  EXPECT_EQ(occurrences(s.screen(), msg::kModeQuestion), 2);
  const std::string narrowed = str(msg::kSearching) + countScreen(kOne);
  EXPECT_NE(s.screen().find(narrowed), std::string::npos);
}

TEST(Dialogue, AnEmptyKeywordIsAskedAgainAndNeverListed) {
  Session s;
  run(s, "MK.TXT /n", "\r\rpear\r\ren");
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string prompts = str(msg::kKeywordPrompt) + str(msg::kKeywordPrompt) +
                              str(msg::kKeywordPrompt) + "pear" + str(msg::kSearching);
  EXPECT_NE(s.screen().find(prompts), std::string::npos);
}

TEST(Dialogue, TheAddQuestionIsWrittenBeforeEveryKey) {
  Session s;
  // At the add question: x, a full-width y (two ignored keys), then Enter.
  run(s, "MK.TXT /n", "pear\rx\x82\x99\ren");
  EXPECT_EQ(s.code, kExitDeclined);
  // Once with the count, then before each of the four keys.
  EXPECT_EQ(occurrences(s.screen(), msg::kAddQuestion), 5);
}

TEST(Dialogue, NarrowingToNoneGoesToTheAgainQuestion) {
  Session s;
  run(s, "MK.TXT /n", "apple\rypear\rn");
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string tail = str(msg::kSearching) + str(msg::kNoHits) + str(msg::kAgainQuestion);
  EXPECT_EQ(s.screen().substr(s.screen().size() - tail.size()), tail);
}

TEST(Dialogue, NoHitsAfterTheScanSkipsBrowsing) {
  Session s;
  run(s, "MK.TXT /n", "absent\rxN");
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string tail = str(msg::kKeywordPrompt) + "absent" + str(msg::kSearching) +
                           str(msg::kNoHits) + str(msg::kAgainQuestion) + str(msg::kAgainQuestion);
  EXPECT_EQ(s.screen().substr(s.screen().size() - tail.size()), tail);
  EXPECT_EQ(occurrences(s.screen(), msg::kBrowseMenu), 0);
}

TEST(Dialogue, SixKeywordsStartBrowsingWithoutTheAddQuestion) {
  Session s;
  // Every record holds "4," and "sub"; six keywords that all match every record.
  run(s, "MK.TXT /n", "sub\ryart\ryauth\ry12\ry19\ryor\ren");
  EXPECT_EQ(s.code, kExitDeclined);
  // The count after the sixth keyword is followed by the record screen, not by a key's question.
  const std::string sixth = str(msg::kSearching) + countScreen("\x82\x53") + str(msg::kClearScreen);
  EXPECT_NE(s.screen().find(sixth), std::string::npos);
  EXPECT_EQ(occurrences(s.screen(), msg::kAddQuestion), 5 * 2 + 1);
}

TEST(Dialogue, ASixthKeywordWithNoHitsShowsTheNoHitMessage) {
  Session s;
  run(s, "MK.TXT /n", "sub\ryart\ryauth\ry12\ry19\ryzzz\rn");
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string tail = str(msg::kNoHits) + str(msg::kAgainQuestion);
  EXPECT_EQ(s.screen().substr(s.screen().size() - tail.size()), tail);
}

TEST(Dialogue, ANewSearchRewindsAndForgetsTheKeywords) {
  Session s;
  // pear (1 hit), browse, end; again: Enter; "apple" then again: y; leave with N.
  run(s, "MK.TXT /n", "pear\r\re\rapple\r\reyabsent\rN");
  EXPECT_EQ(s.code, kExitDeclined);
  EXPECT_NE(s.screen().find(countScreen(kTwo)), std::string::npos);
  EXPECT_EQ(occurrences(s.screen(), msg::kAgainQuestion), 3);
  EXPECT_EQ(occurrences(s.screen(), titleScreen(msg::kTitleMK)), 1);
  // The second search's record screen lists only its own keyword.
  const std::size_t second = s.screen().find(countScreen(kTwo));
  const std::string after = s.screen().substr(second);
  EXPECT_EQ(after.find("\"pear\""), std::string::npos);
  EXPECT_NE(after.find("\"apple\""), std::string::npos);
}

TEST(Dialogue, AFullTableReportsTenThousand) {
  std::string file;
  for (int i = 0; i < 10050; ++i) file += "1990,4,common word,s,k,1,2,a\r\n";
  Session s;
  run(s, "MK.TXT /n", "common\rk\ren", file);
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string full =
      str(msg::kTableFull) + countScreen("\x82\x50\x82\x4f\x82\x4f\x82\x4f\x82\x4f");
  EXPECT_NE(s.screen().find(full), std::string::npos);
}

// e ends browsing into the again question, where the input runs out.
TEST(Dialogue, EndOfInputAtTheAgainQuestionEndsWithThree) {
  Session s;
  run(s, "MK.TXT /n", "pear\r\re");
  EXPECT_EQ(s.code, kExitEndOfInput);
  const std::string menu = str(msg::kBrowseMenu);
  const std::size_t browsing = s.screen().rfind(menu);
  ASSERT_NE(browsing, std::string::npos);
  EXPECT_EQ(s.screen().substr(browsing + menu.size()), str(msg::kAgainQuestion));
}

// On a terminal the add question says that l shows the hits as a list, and l does; e there
// ends browsing on a cleared screen, under which the again question stands alone. Through a pipe
// the question is as it was and l is no answer.
TEST(Dialogue, LAtTheAddQuestionShowsTheListOnATerminal) {
  {
    Session s;
    s.platform.setTerminalSize(80, 24);
    run(s, "MK.TXT /n", "apple\rlen");
    EXPECT_EQ(s.code, kExitDeclined);
    const std::string asked = str(msg::kAddQuestion) + str(msg::kAddListAnswer);
    EXPECT_NE(s.screen().find(countScreen(kTwo) + str(msg::kAddListAnswer) + asked),
              std::string::npos);
    const std::string list = asked + str(msg::kClearScreen) + "\x1b[1;1H";
    EXPECT_NE(s.screen().find(list), std::string::npos);
    EXPECT_NE(s.screen().find(str(msg::kListKeys)), std::string::npos);
    EXPECT_TRUE(s.screen().ends_with(str(msg::kClearScreen) + str(msg::kAgainQuestion)));
  }
  {
    Session s;
    run(s, "MK.TXT /n", "apple\rl\ren");
    EXPECT_EQ(s.code, kExitDeclined);
    EXPECT_EQ(s.screen().find(str(msg::kAddListAnswer)), std::string::npos);
    EXPECT_EQ(occurrences(s.screen(), msg::kAddQuestion), 3);
    EXPECT_EQ(s.screen().find(str(msg::kListKeys)), std::string::npos);
  }
}

// On a taller terminal the again question stands on the last rows but one and two, where the
// menu line and the warnings are; at 80 x 24 and through a pipe on rows 22 and 23 as always.
TEST(Dialogue, TheAgainQuestionTakesTheMenuLinesPlace) {
  Session s;
  s.platform.setTerminalSize(100, 40);
  run(s, "MK.TXT /n", "absent\rn");
  EXPECT_EQ(s.code, kExitDeclined);
  const std::string question = "\x1b[38;24H" + std::string(39, ' ') + "\x1b[39;24H" +
                               std::string(57, ' ') + "\x1b[39;10H" +
                               str(msg::kAgainQuestionPieces[2].text);
  EXPECT_TRUE(s.screen().ends_with(str(msg::kNoHits) + question));
}

// The data file written while it is searched: the scan, a narrowing pass, browsing or a print that
// finds it changed says so, and the again question follows; no count, record or printout of the
// changed file is shown.
struct Change {
  bool atKey;  // at a key (else at a read of the data file)
  int number;  // which key or read, from 0
  bool fired = false;
};

void changeAtRead(ScriptedPlatform& platform, int read, void* context) {
  auto& change = *static_cast<Change*>(context);
  if (change.atKey || read != change.number || change.fired) return;
  change.fired = true;
  platform.replaceFile("MK.TXT", kIndex.substr(0, 60));
}

void changeAtKey(ScriptedPlatform& platform, int key, void* context) {
  auto& change = *static_cast<Change*>(context);
  if (!change.atKey || key != change.number || change.fired) return;
  change.fired = true;
  platform.replaceFile("MK.TXT", kIndex.substr(0, 60));
}

TEST(Dialogue, AFileChangedUnderItsHitsIsSaidInsteadOfShown) {
  const struct {
    const char* what;
    std::string keys;  // after the title key; the again question is answered n
    Change change;
    int counts;        // counts shown before the change was found
    int shownRecords;  // record screens shown before the change was found
  } cases[] = {
      // Reads: the first window, which settles how the file is read, before the first keyword;
      // the scan's one (the file is smaller than a window); then one a record.
      {"during the scan", "apple\r", {false, 1}, 0, 0},
      {"before the narrowing pass", "apple\ryapple\r", {false, 2}, 1, 0},
      {"while browsing", "apple\r\rn", {false, 3}, 1, 1},
      // Keys: t, a, p, p, l, e, Enter, Enter, then p at number 8.
      {"before a print", "apple\r\rp", {true, 8}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    Change change = c.change;
    s.platform.setReadHook(changeAtRead, &change);
    s.platform.setKeyHook(changeAtKey, &change);
    run(s, "MK.TXT /n", c.keys + "n");
    EXPECT_TRUE(change.fired);
    EXPECT_EQ(s.code, kExitDeclined);
    const std::string notice = str(msg::kIndexChanged) + str(msg::kAgainQuestion);
    EXPECT_EQ(occurrences(s.screen(), notice), 1) << s.screen();
    EXPECT_EQ(occurrences(s.screen(), msg::kBrowseMenu), c.shownRecords);
    EXPECT_EQ(occurrences(s.screen(), msg::kResultTail), c.counts);
    EXPECT_EQ(s.platform.printJobs(), 0);
  }
}

// The hit list reads the records of its rows too: a move after the file changed says so.
TEST(Dialogue, TheHitListSaysSoWhenTheFileChanged) {
  Session s;
  s.platform.setTerminalSize(80, 24);
  // Keys: t, a, p, p, l, e, Enter, l (the list), then j at number 8.
  Change change{true, 8};
  s.platform.setKeyHook(changeAtKey, &change);
  run(s, "MK.TXT /n", "apple\rljn");
  EXPECT_TRUE(change.fired);
  EXPECT_EQ(s.code, kExitDeclined);
  EXPECT_NE(s.screen().find(str(msg::kIndexChanged)), std::string::npos);
}

}  // namespace
}  // namespace mokuji
