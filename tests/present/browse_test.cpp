// Browsing the hits and printing the record on the screen, through the scripted platform: keys in,
// screen and printer bytes out, compared with the fixed texts.
#include "present/browse.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/record_bytes.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::inQuotes;
using test::keywordsOf;
using test::paperOf;
using test::screenOf;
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

class Browse : public ::testing::Test {
 protected:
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
    hits_->clearHits();
  }

  void hitsOn(std::initializer_list<std::size_t> records) {
    for (std::size_t r : records) {
      ASSERT_FALSE(hits_->appendHit(offsets_[r], static_cast<std::uint16_t>(kRecords[r].size())));
    }
    hits_->endHits();
  }

  BrowseContext context() {
    return BrowseContext{console_, dataFile_, *hits_, *window_, keywords_, false};
  }

  void browse(std::string_view keys) {
    platform_.typeKeys(keys);
    browseHits(context());
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }

  static std::string screen(std::size_t r) { return screenOf(inQuotes("kw"), kFields[r]) + kMenu; }
  static std::string paper(std::size_t r) { return paperOf(inQuotes("kw"), kFields[r]); }

  ScriptedPlatform platform_;
  Console console_{platform_};
  int dataFile_ = -1;
  std::vector<std::size_t> offsets_;
  std::unique_ptr<HitTable> hits_ = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window_ = std::make_unique<ReadWindow>();
  KeywordList keywords_ = keywordsOf({"kw"});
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

TEST_F(Browse, SaysOnceWhenThePrintFailedAndGoesOn) {
  const struct {
    const char* name;
    bool ready;
    bool jobsFail;
    int failingWrites;
    std::string printed;
  } cases[] = {
      {"printer not ready", false, false, 0, ""},
      {"the job reports its failure", true, true, 0, paper(0)},
      // The first write decides: once it fails, nothing more is sent to a printer that is ready
      // (the printer still holds only the record of the case before).
      {"only the first write fails", true, false, 1, paper(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.clearScreenLog();
    platform_.setPrinterReady(c.ready);
    platform_.setPrintJobsFail(c.jobsFail);
    platform_.failPrinterWrites(c.failingWrites);
    hits_->clearHits();
    hitsOn({0, 1});
    browse("pne");
    EXPECT_EQ(platform_.screen(), screen(0) + screen(0) + kFailed + screen(1));
    EXPECT_EQ(platform_.printer(), c.printed);
  }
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
    ScriptedPlatform platform;
    Console console(platform);
    const BrowseContext printing{console, dataFile_, *hits_, *window_, keywords_, c.showSummary};
    printRecord(printing,
                RecordView{reinterpret_cast<const std::uint8_t*>(c.record.data()), c.record.size()},
                0);
    EXPECT_EQ(platform.printer(), paperOf(keywordLine, c.fields));
    std::vector<std::string> onScreen = c.fields;
    if (!c.lastOnScreen.empty()) onScreen.back() = c.lastOnScreen;
    EXPECT_EQ(platform.screen(), screenOf(keywordLine, onScreen) + kMenu);
    EXPECT_EQ(platform.printJobs(), 1);
  }
}

}  // namespace
}  // namespace mokuji
