// Browsing with what a terminal adds: the special keys that move (arrows, Page Up and Down, Home,
// End) and q, the hit's place on line 1, and the keywords marked in reverse video.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/browse.hpp"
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
const std::string kOn = "\x1b[7m";
const std::string kOff = "\x1b[27m";

const std::string kRecords[] = {
    "1995,1,First,S1,K1,1,2,A1\r",
    "\n1996,2,Second kw,S2,K2,3,4,A2\r",
    "\n1997,3,Third,S3,K3,5,6,A3\r",
};
const std::vector<std::string> kFields[] = {
    {"1995\r\n", "1\r\n", "First\r\n", "S1\r\n", "K1\r\n", "1\r\n", "2\r\n", "A1\r\n"},
    {"1996\r\n", "2\r\n", "Second kw\r\n", "S2\r\n", "K2\r\n", "3\r\n", "4\r\n", "A2\r\n"},
    {"1997\r\n", "3\r\n", "Third\r\n", "S3\r\n", "K3\r\n", "5\r\n", "6\r\n", "A3\r\n"},
};

// Whether the bytes hold any SGR sequence (ESC [ digits m).
bool hasSgr(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
    if (i < bytes.size() && bytes[i] == 'm') return true;
  }
  return false;
}

// One key of the script: a byte, or a special key.
struct Press {
  KeyEvent key;
  constexpr Press(char byte) : key(KeyEvent::ofByte(static_cast<std::uint8_t>(byte))) {}
  constexpr Press(KeyEvent::Kind kind) : key(KeyEvent::of(kind)) {}
};
constexpr Press kDown{KeyEvent::Kind::Down};
constexpr Press kUp{KeyEvent::Kind::Up};
constexpr Press kPageDown{KeyEvent::Kind::PageDown};
constexpr Press kPageUp{KeyEvent::Kind::PageUp};
constexpr Press kHome{KeyEvent::Kind::Home};
constexpr Press kEnd{KeyEvent::Kind::End};

class BrowseOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string file;
    for (const std::string& record : kRecords) {
      offsets_.push_back(file.size());
      file += record;
    }
    platform_.addFile("MK.TXT", file);
    dataFile_ = console_.openFile(reinterpret_cast<const std::uint8_t*>("MK.TXT"), 6,
                                  NameOrigin::CommandLine);
    ASSERT_GE(dataFile_, 0);
    for (std::size_t r = 0; r < 3; ++r) {
      ASSERT_FALSE(hits_->appendHit(offsets_[r], static_cast<std::uint16_t>(kRecords[r].size())));
    }
    hits_->endHits();
  }

  void browse(const std::vector<Press>& keys) {
    for (const Press& key : keys) {
      if (key.key.isSpecial()) {
        platform_.typeSpecial(key.key.kind);
      } else {
        platform_.typeKeys(std::string(1, static_cast<char>(key.key.byte)));
      }
    }
    highlight_->marker.clear();
    ASSERT_TRUE(
        highlight_->marker.add(reinterpret_cast<const std::uint8_t*>("kw"), 2, MatchMode::Folded));
    IndexWatch watch;
    watchFile(platform_, dataFile_, watch);
    EXPECT_EQ(browseHits(BrowseContext{console_, shiftJisText(), dataFile_, *hits_, watch, *window_,
                                       keywords_, false, highlight_.get()}),
              BrowseEnd::Done);
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }

  static std::string screen(std::size_t r) { return screenOf(inQuotes("kw"), kFields[r]) + kMenu; }

  ScriptedPlatform platform_;
  Console console_{platform_};
  int dataFile_ = -1;
  std::vector<std::size_t> offsets_;
  std::unique_ptr<HitTable> hits_ = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window_ = std::make_unique<ReadWindow>();
  std::unique_ptr<RecordHighlight> highlight_ = std::make_unique<RecordHighlight>();
  KeywordList keywords_ = keywordsOf({"kw"});
};

// Through a pipe: the keys move as n, b and e do, Home and End warn on the hit they go to, and
// the screens are as they always were (no place, no marks).
TEST_F(BrowseOnTerminal, SpecialKeysMoveAndWarnAtBothEnds) {
  browse({kDown, kPageDown, kDown, kEnd, kHome, kHome, kUp, kEnd, kPageUp, kUp, kPageUp, {'q'}});
  EXPECT_EQ(platform_.screen(), screen(0) + screen(1) + screen(2) + kLastWarning + kLastWarning +
                                    screen(0) + kFirstWarning + kFirstWarning + screen(2) +
                                    screen(1) + screen(0) + kFirstWarning);
}

TEST_F(BrowseOnTerminal, CapitalQEndsToo) {
  browse({{'Q'}});
  EXPECT_EQ(platform_.screen(), screen(0));
}

// On a terminal the place follows every menu line: after a move, a warning and a print. It ends
// in column 79, and the cursor goes back to where the menu left it (row 23, column 75).
TEST_F(BrowseOnTerminal, PlaceOnLineOneAfterEveryMenuLine) {
  platform_.setScreenTraits(ScreenTraits{true, false});
  browse({{'n'}, kEnd, kHome, {'b'}, {'p'}, kEnd, {'n'}, {'e'}});
  const std::string back = "\x1b[23;75H";
  const std::string slash3 = "\x81^\x82R" + back;  // ／３
  const std::string one = "\x1b[1;74H\x82P" + slash3;
  const std::string two = "\x1b[1;74H\x82Q" + slash3;
  const std::string three = "\x1b[1;74H\x82R" + slash3;
  // After the print, on the last line: the job went.
  const std::string kSent = "\x1b[24;1H\x1b[K" + str(msg::kPrintSent);
  EXPECT_EQ(platform_.screen(), screen(0) + one + screen(1) + two + screen(2) + three + screen(0) +
                                    one + kFirstWarning + one + screen(0) + one + kSent +
                                    screen(2) + three + kLastWarning + three);
  EXPECT_EQ(platform_.printJobs(), 1);
}

TEST_F(BrowseOnTerminal, PlaceIsRightAlignedForLongerCounts) {
  hits_->clearHits();
  for (int i = 0; i < 1234; ++i) ASSERT_FALSE(hits_->appendHit(offsets_[0], 26));
  hits_->endHits();
  platform_.setScreenTraits(ScreenTraits{true, false});
  browse({kEnd, {'e'}});
  // １２３４／１２３４: 18 columns, from column 62 to 79.
  const std::string count = "\x82P\x82Q\x82R\x82S";
  EXPECT_NE(platform_.screen().find("\x1b[1;62H" + count + "\x81^" + count + "\x1b[23;75H"),
            std::string::npos);
}

// With colour the keyword is marked in the field, not on the keyword line, and the printer
// never sees a mark; without colour there is no SGR at all, even with the storage at hand.
TEST_F(BrowseOnTerminal, KeywordsMarkedOnlyOnTheColourScreen) {
  platform_.setScreenTraits(ScreenTraits{false, true});
  browse({{'n'}, {'p'}, {'e'}});
  std::vector<std::string> marked = kFields[1];
  marked[2] = "Second " + kOn + "kw" + kOff + "\r\n";
  const std::string markedScreen = screenOf(inQuotes("kw"), marked) + kMenu;
  EXPECT_EQ(platform_.screen(), screen(0) + markedScreen + markedScreen);
  EXPECT_EQ(platform_.printer(), paperOf(inQuotes("kw"), kFields[1]));
  // The marks are the program's own sequences, never data.
  const std::size_t at = platform_.screen().find(kOn);
  EXPECT_EQ(platform_.screenKinds().substr(at, kOn.size()), std::string(kOn.size(), 'm'));

  platform_.clearScreenLog();
  platform_.setScreenTraits(ScreenTraits{true, false});
  browse({{'n'}, {'e'}});
  EXPECT_FALSE(hasSgr(platform_.screen()));
}

}  // namespace
}  // namespace mokuji
