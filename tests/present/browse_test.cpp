// Browsing the hits and printing the record on the screen, through the scripted platform: keys in,
// screen and printer bytes out, compared with the fixed texts.
#include "present/browse.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "present/record_bytes.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::inQuotes;
using test::keywordsOf;
using test::labelled;
using test::paperOf;
using test::screenOf;
using test::splitOf;
using test::str;

const std::string kMenu = str(msg::kBrowseMenu);
const std::string kLastWarning = str(msg::kLastRecordWarning) + "\x07" + kMenu;
const std::string kFirstWarning = str(msg::kFirstRecordWarning) + "\x07" + kMenu;
const std::string kFailed = str(msg::kPrintFailed) + "\x07";

// Three records of a periodical without the summary; each record after the first begins with the
// LF that followed the previous CR.
const std::string kRecords[] = {
    "1995,1,First,S1,K1,1,2,A1\r",
    "\n1996,2,Sec$ond,S2,K2,3,4,A2\r",
    "\n1997,3,Third,S3,K3,5,6,A3\r",
};
const std::vector<std::string> kFields[] = {
    {"1995\r\n", "1\r\n", "First\r\n", "S1\r\n", "K1\r\n", "1\r\n", "2\r\n", "A1\r\n"},
    {"1996\r\n", "2\r\n", "Sec$ond\r\n", "S2\r\n", "K2\r\n", "3\r\n", "4\r\n", "A2\r\n"},
    {"1997\r\n", "3\r\n", "Third\r\n", "S3\r\n", "K3\r\n", "5\r\n", "6\r\n", "A3\r\n"},
};

// Public, so that a table's rows can each make a fresh one.
class Browse : public ::testing::Test {
 public:
  void SetUp() override {
    std::string file;
    for (const std::string& record : kRecords) {
      offsets_.push_back(file.size());
      file += record;
    }
    file += "\n";
    platform_.addFile("MK.TXT", file);
    dataFile_ = console_.openFile(reinterpret_cast<const std::uint8_t*>("MK.TXT"), 6,
                                  NameOrigin::CommandLine);
    ASSERT_GE(dataFile_, 0);
    watchFile(platform_, dataFile_, watch_);
    hits_->clearHits();
  }

  void hitsOn(std::initializer_list<std::size_t> records) {
    for (std::size_t r : records) {
      ASSERT_FALSE(hits_->appendHit(offsets_[r], static_cast<std::uint16_t>(kRecords[r].size())));
    }
    hits_->endHits();
  }

  BrowseContext context() {
    return BrowseContext{console_, shiftJisText(), dataFile_, *hits_,
                         watch_,   *window_,       keywords_, false};
  }

  void browse(std::string_view keys) {
    platform_.typeKeys(keys);
    EXPECT_EQ(browseHits(context()), BrowseEnd::Done);
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }

  static std::string screen(std::size_t r) { return screenOf(inQuotes("kw"), kFields[r]) + kMenu; }
  static std::string paper(std::size_t r) { return paperOf(inQuotes("kw"), kFields[r]); }

  ScriptedPlatform platform_;
  Console console_{platform_};
  int dataFile_ = -1;
  IndexWatch watch_;
  std::vector<std::size_t> offsets_;
  std::unique_ptr<HitTable> hits_ = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window_ = std::make_unique<ReadWindow>();
  KeywordList keywords_ = keywordsOf({"kw"});
};

// A platform of its own for printing a record given directly, with a data file open and watched
// (printing checks the file first).
struct Printing {
  Printing(bool summary, const KeywordList& list) : showSummary(summary), keywords(list) {
    platform.addFile("MK.TXT", "1995\r");
    file = console.openFile(reinterpret_cast<const std::uint8_t*>("MK.TXT"), 6,
                            NameOrigin::CommandLine);
    watchFile(platform, file, watch);
  }
  BrowseContext context() {
    return BrowseContext{console, shiftJisText(), file,     *hits,
                         watch,   *window,        keywords, showSummary};
  }

  ScriptedPlatform platform;
  Console console{platform};
  int file = -1;
  IndexWatch watch;
  std::unique_ptr<HitTable> hits = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window = std::make_unique<ReadWindow>();
  bool showSummary;
  const KeywordList& keywords;
};

TEST_F(Browse, OneHitWarnsAtBothEndsAndKeepsItsRecord) {
  hitsOn({1});
  browse("nbe");
  EXPECT_EQ(platform_.screen(), screen(1) + kLastWarning + kFirstWarning);
  EXPECT_EQ(platform_.reads(), 1);
}

TEST_F(Browse, MovesBothWaysAndStaysOnTheEnds) {
  hitsOn({0, 1, 2});
  browse("n\rNnbBbE");
  EXPECT_EQ(platform_.screen(), screen(0) + screen(1) + screen(2) + kLastWarning + kLastWarning +
                                    screen(1) + screen(0) + kFirstWarning);
}

TEST_F(Browse, IgnoresOtherKeysWithoutOutput) {
  hitsOn({0, 1});
  // Letters, a digit, a space, ESC, and two-byte characters whose second halves are n, e, p, b.
  browse(
      "x5 \x1b\x82n\x83"
      "e\x83p\x82"
      "bE");
  EXPECT_EQ(platform_.screen(), screen(0));
  EXPECT_EQ(platform_.printJobs(), 0);
}

TEST_F(Browse, PrintsTheShownRecordAndStaysOnIt) {
  hitsOn({0, 1});
  browse("pPne");
  EXPECT_EQ(platform_.printer(), paper(0) + paper(0));
  EXPECT_EQ(platform_.printJobs(), 2);
  EXPECT_EQ(platform_.screen(), screen(0) + screen(0) + screen(0) + screen(1));
  EXPECT_EQ(platform_.reads(), 2);  // printing does not read the record again
}

TEST_F(Browse, PrintsTheRecordStillShownAfterAWarning) {
  hitsOn({0, 2});
  browse("nnpe");
  EXPECT_EQ(platform_.printer(), paper(2));
  EXPECT_EQ(platform_.screen(), screen(0) + screen(2) + kLastWarning + screen(2));
}

// a prints every hit as one job, a reading list; the screen then shows the record it showed
// before, read again, as after p.
TEST_F(Browse, PrintsEveryHitAsOneListAndShowsTheRecordAgain) {
  hitsOn({0, 1, 2});
  browse("nane");
  EXPECT_EQ(platform_.printJobs(), 1);
  EXPECT_EQ(platform_.screen(), screen(0) + screen(1) + screen(1) + screen(2));
  char date[kDateLength + 1];
  localDate(date);
  std::string list = str(msg::kListTitle) + "\r\n" + str(msg::kKeywordHeading) + inQuotes("kw") +
                     "\r\n" + str(msg::kLabelHitCount) + "3" + str(msg::kHitCountTail) + "\r\n" +
                     str(msg::kLabelListDate) + date + "\r\n";
  std::size_t lines = 4;
  for (std::size_t r = 0; r < 3; ++r) {
    list += "\r\n\r\n" + labelled(kFields[r]);
    lines += 2 + kFields[r].size();
  }
  for (; lines < 52; ++lines) list += "\r\n";
  list += str(msg::kPageFooterOpen) + "1" + str(msg::kPageFooterClose) + "\r\n";
  EXPECT_EQ(platform_.printer(), list);
}

struct PrintFailureCase {
  const char* name;
  bool ready;
  bool jobsFail;
  int failingWrites;
  bool printed;  // the printer received the whole record
  bool exited;   // the reason is the command's exit status, not a failed write
};

class BrowsePrintFailure final : public Browse {
  void TestBody() override {}
};

// Each row from a fresh platform: nothing a row before left behind can make it pass.
TEST(BrowsePrintFailures, SaysOnceWhenThePrintFailedAndWhyAndGoesOn) {
  const std::string notWritten = str(msg::kPrintReasonLine) + str(msg::kReasonNotWritten);
  const std::string exited =
      str(msg::kPrintReasonLine) + str(msg::kReasonExitStatus) + "1" + str(msg::kReasonNumberTail);
  const PrintFailureCase cases[] = {
      {"printer not ready", false, false, 0, false, false},
      {"the job reports its failure", true, true, 0, true, true},
      // The first write decides: once it fails, nothing more is sent to a printer that is ready.
      {"only the first write fails", true, false, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowsePrintFailure rig;
    rig.SetUp();
    rig.platform_.setPrinterReady(c.ready);
    rig.platform_.setPrintJobsFail(c.jobsFail);
    rig.platform_.failPrinterWrites(c.failingWrites);
    rig.hitsOn({0, 1});
    rig.browse("pne");
    EXPECT_EQ(rig.platform_.screen(), Browse::screen(0) + Browse::screen(0) + kFailed +
                                          (c.exited ? exited : notWritten) + Browse::screen(1));
    EXPECT_EQ(rig.platform_.printer(), c.printed ? Browse::paper(0) : "");
    EXPECT_EQ(rig.platform_.printJobs(), 1);
    EXPECT_EQ(rig.platform_.printWaitNote(), msg::kPrintWaiting);
    EXPECT_EQ(rig.platform_.printerWaitNote(), msg::kPrinterWaiting);
  }
}

PrintResult resultOf(PrintFailure failure, int number, const std::string& detail) {
  PrintResult result;
  result.failure = failure;
  result.number = number;
  detail.copy(reinterpret_cast<char*>(result.detail), kPrintDetailBytes);
  result.detailLength = std::min(detail.size(), kPrintDetailBytes);
  return result;
}

// Line 24 after a failed print: the printer's own words, shown in whole characters with every
// control byte as the stand-in, and when longer than the line's 79 columns cut after the last whole
// word that fits before the ellipsis (between characters when there is no space); unless a time
// limit, a key or a scheduler that is not running outweighs them; else the fixed text of the
// failure.
TEST_F(Browse, TheReasonLineOfAFailedPrint) {
  const std::string kanji = "\x88\xf3";  // 印, two columns
  const std::string ellipsis = str(msg::kEllipsis);
  const std::string word9 = "lpwords! ";  // 9 columns
  const std::string words72 = word9 + word9 + word9 + word9 + word9 + word9 + word9 + word9;
  const struct {
    const char* name;
    PrintResult result;
    std::string line;
  } cases[] = {
      {"the command's words, control bytes as stand-ins",
       resultOf(PrintFailure::ExitStatus, 1, "lp: \x1b[2J\a\r\n" + kanji), "lp: ?[2J???" + kanji},
      {"79 columns fit whole", resultOf(PrintFailure::ExitStatus, 1, std::string(79, 's')),
       std::string(79, 's')},
      {"cut after the last whole word",
       resultOf(PrintFailure::ExitStatus, 1, words72 + "lpstatxyz"),
       words72.substr(0, 71) + ellipsis},
      {"a word that ends at the limit is whole",
       resultOf(PrintFailure::ExitStatus, 1, words72 + "abcde fgh"), words72 + "abcde" + ellipsis},
      {"no space: cut between characters",
       resultOf(PrintFailure::ExitStatus, 1, std::string(90, 's')),
       std::string(77, 's') + ellipsis},
      {"a two-byte character does not cross the cut",
       resultOf(PrintFailure::ExitStatus, 1, std::string(76, 's') + kanji + "xyz"),
       std::string(76, 's') + ellipsis},
      {"a lone lead byte is the stand-in", resultOf(PrintFailure::ExitStatus, 1, "ab\x88"), "ab?"},
      {"the system's words for a file", resultOf(PrintFailure::NotWritten, 0, "File too large"),
       "File too large"},
      {"the time limit outweighs the words", resultOf(PrintFailure::TimedOut, 0, "waiting"),
       str(msg::kReasonTimedOut)},
      {"a key outweighs the words", resultOf(PrintFailure::Cancelled, 0, "waiting"),
       str(msg::kReasonCancelled)},
      {"a file or device that took nothing in time", resultOf(PrintFailure::NotTaken, 0, ""),
       str(msg::kReasonNotTaken)},
      {"a scheduler that does not run outweighs lp's words",
       resultOf(PrintFailure::SchedulerDown, 1, "lp: Error - No default destination."),
       str(msg::kReasonSchedulerDown)},
      {"exit status", resultOf(PrintFailure::ExitStatus, 127, ""),
       str(msg::kReasonExitStatus) + "127" + str(msg::kReasonNumberTail)},
      {"signal", resultOf(PrintFailure::Signal, 9, ""),
       str(msg::kReasonSignal) + "9" + str(msg::kReasonNumberTail)},
      {"no lp", resultOf(PrintFailure::NoPrinter, 0, ""), str(msg::kReasonNoPrinter)},
      {"not opened", resultOf(PrintFailure::NotOpened, 0, ""), str(msg::kReasonNotOpened)},
      {"not started", resultOf(PrintFailure::NotStarted, 0, ""), str(msg::kReasonNotStarted)},
      {"not all read", resultOf(PrintFailure::NotAllRead, 0, ""), str(msg::kReasonNotAllRead)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.clearScreenLog();
    platform_.setPrintJobResult(c.result);
    hits_->clearHits();
    hitsOn({0});
    browse("pe");
    EXPECT_EQ(platform_.screen(),
              screen(0) + screen(0) + kFailed + str(msg::kPrintReasonLine) + c.line);
    // Every reason fits the line: one column a Shift-JIS byte, the two of the reason line's
    // CUP and EL left out.
    EXPECT_LE(c.line.size(), 79u);
  }
  // The fixed texts around the widest number a status or signal can be.
  EXPECT_LE(msg::kReasonExitStatus.size() + 10 + msg::kReasonNumberTail.size(), 79u);
}

// The note that Japanese needs a converter follows the print that carries it, and only that one.
TEST_F(Browse, TheConverterNoteFollowsThePrintThatCarriesIt) {
  const RecordFields record = splitOf(kRecords[0]);
  PrintResult advised;
  advised.converterMissing = true;
  platform_.setPrintJobResult(advised);
  EXPECT_TRUE(printRecord(context(), record, 0));
  const std::string advisedScreen = platform_.screen();
  platform_.clearScreenLog();
  platform_.setPrintJobResult(PrintResult{});
  EXPECT_TRUE(printRecord(context(), record, 0));
  EXPECT_EQ(advisedScreen, platform_.screen() + str(msg::kConverterMissing));
  EXPECT_EQ(platform_.screen().find(str(msg::kConverterMissing)), std::string::npos);
}

// printRecord alone, on a record given directly: the whole printed record and the redraw.
TEST_F(Browse, PrintsTheKeywordLineAndTheFieldsShown) {
  const std::string k20a(20, 'a'), k20b(20, 'b'), k20c(20, 'c');
  keywords_ = keywordsOf({k20a, k20b, k20c});
  const std::string keywordLine =
      inQuotes(k20a) + inQuotes(k20b) + str(msg::kContinuationIndent) + inQuotes(k20c);
  const std::string a57(57, 'a');
  const std::string empty = "\r\n";
  const std::string stale = "\nOLD,STALE,1,2,3,4,5,6,7\r";
  const struct {
    const char* name;
    bool showSummary;
    std::string record;
    std::vector<std::string> fields;  // as printed
    std::string lastOnScreen;         // the last field as the screen shows it, when it differs
  } cases[] = {
      // 57 bytes before the record's CR: the screen counts the CR and wraps, the paper does not.
      {"with the summary",
       true,
       "\n1995,4,T,S,K,1,2,A," + a57 + "\r",
       {"1995\r\n", "4\r\n", "T\r\n", "S\r\n", "K\r\n", "1\r\n", "2\r\n", "A\r\n", a57 + "\r\n"},
       a57 + "\r" + str(msg::kContinuationIndent) + "\n"},
      {"without the summary",
       false,
       "\n1995,4,T,S,K,1,2,A,Summary\r",
       {"1995\r\n", "4\r\n", "T\r\n", "S\r\n", "K\r\n", "1\r\n", "2\r\n", "A\r\n"},
       ""},
      {"missing fields, stale bytes after the CR",
       true,
       "\n1995,4,T\r" + stale,
       {"1995\r\n", "4\r\n", "T\r\n", empty, empty, empty, empty, empty, empty},
       ""},
      {"control bytes only",
       true,
       "\n\r" + stale,
       {empty, empty, empty, empty, empty, empty, empty, empty, empty},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Printing printing(c.showSummary, keywords_);
    ScriptedPlatform& platform = printing.platform;
    EXPECT_TRUE(printRecord(printing.context(), splitOf(c.record), 0));
    EXPECT_EQ(platform.printer(), paperOf(keywordLine, c.fields));
    std::vector<std::string> onScreen = c.fields;
    if (!c.lastOnScreen.empty()) onScreen.back() = c.lastOnScreen;
    EXPECT_EQ(platform.screen(), screenOf(keywordLine, onScreen) + kMenu);
    EXPECT_EQ(platform.printJobs(), 1);
  }
}

// An index file is data: an escape sequence or another control byte inside a record reaches
// neither the screen nor the paper as itself, only as the stand-in. The scripted platform applies
// the real platform's rule by each write's kind, so this fails if record bytes go out as messages.
TEST_F(Browse, ControlBytesInARecordNeverReachTheTerminalOrThePrinter) {
  const std::string record = "\n1995,4,\x1b[2J\x1b[31mRed\x01,S\x1b,K,1,2,A\r";
  Printing printing(false, keywords_);
  const ScriptedPlatform& platform = printing.platform;
  EXPECT_TRUE(printRecord(printing.context(), splitOf(record), 0));

  const std::string& screen = platform.screen();
  const std::string& kinds = platform.screenKinds();
  ASSERT_EQ(screen.size(), kinds.size());
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b') {
      EXPECT_EQ(kinds[i], 'm') << "an ESC of the record at " << i;
    }
  }
  EXPECT_NE(screen.find("?[2J?[31mRed?\r\n"), std::string::npos);
  EXPECT_NE(screen.find("S?\r\n"), std::string::npos);
  EXPECT_EQ(platform.printer().find('\x1b'), std::string::npos);
  EXPECT_NE(platform.printer().find("?[2J?[31mRed?\r\n"), std::string::npos);
}

}  // namespace
}  // namespace mokuji
