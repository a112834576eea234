// The hit list through the scripted platform: its rows at two sizes, the marked row with and
// without colour, its keys at both ends, a hit opened by its number, the way to the record screen
// and back, printing from the list, and what it reads.
#include "present/hit_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/record_bytes.hpp"
#include "present/screen_grid.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::keywordsOf;
using test::paperOf;
using test::ScreenGrid;
using test::str;

const std::string kKanji = "\x8a\xbf";  // 漢
const std::string kGatsu = "\x8c\x8e";  // 月
constexpr std::size_t kHits = 50;

struct Hit {
  std::string year, issue, title, author;
};

Hit hitOf(std::size_t n) {
  Hit hit{std::to_string(1900 + n), std::to_string(n % 12 + 1) + kGatsu,
          "Title " + std::to_string(n), "Author " + std::to_string(n)};
  if (n == 3) {
    hit.title = "a";  // a two-column character crosses the title's last column
    for (int i = 0; i < 25; ++i) hit.title += kKanji;
  }
  if (n == 4) hit.author = std::string(30, 'w');
  if (n == 5) hit.year = "\x82\x50\x82\x58\x82\x58\x82\x54\x82\x54";  // １９９５５: 10 columns
  return hit;
}

// A cell of `width` columns: the text as far as it fits (one-byte characters here, or kanji
// when it begins with "a"), then spaces.
std::string cell(const std::string& text, std::size_t width) {
  std::string shown;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = isLeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
    if (columns + length > width) break;
    shown += text.substr(i, length);
    columns += length;
    i += length;
  }
  return shown + std::string(width - columns, ' ');
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A row as the terminal shows it, its trailing spaces left out.
std::string rowOf(std::size_t n, bool marked, unsigned columns) {
  const Hit hit = hitOf(n);
  const ListColumns cells = listColumns(columns, kHits);
  std::string number = std::to_string(n);
  std::string row = std::string(marked ? ">" : " ") +
                    std::string(cells.number - number.size(), ' ') + number + " " +
                    cell(hit.year, cells.year) + " " + cell(hit.issue, cells.issue) + " " +
                    cell(hit.title, cells.title) + " " + cell(hit.author, cells.author);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

class HitListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string file;
    for (std::size_t n = 1; n <= kHits; ++n) {
      const Hit hit = hitOf(n);
      const std::string record = (n > 1 ? "\n" : "") + hit.year + "," + hit.issue + "," +
                                 hit.title + ",sub,kind,1,2," + hit.author + ",summary " +
                                 std::to_string(n) + "\r";
      ASSERT_FALSE(hits_->appendHit(file.size(), static_cast<std::uint16_t>(record.size())));
      records_.push_back(record);
      file += record;
    }
    hits_->endHits();
  }

  // Browses from the list with the keys (bytes, or special keys), on a terminal of the size, from
  // a fresh platform; returns what the screen was sent.
  std::string browse(const std::vector<KeyEvent>& keys, unsigned columns = 80, unsigned rows = 24,
                     bool colour = false) {
    platform_ = std::make_unique<ScriptedPlatform>();
    console_ = std::make_unique<Console>(*platform_);
    platform_->setTerminalSize(columns, rows, colour);
    platform_->setPrinterReady(printerReady_);
    std::string file;
    for (const std::string& record : records_) file += record;
    platform_->addFile("ZV.TXT", file);
    const int data = console_->openFile(reinterpret_cast<const std::uint8_t*>("ZV.TXT"), 6,
                                        NameOrigin::CommandLine);
    for (const KeyEvent& key : keys) {
      if (key.isByte()) {
        platform_->typeKeys(std::string(1, static_cast<char>(key.byte)));
      } else {
        platform_->typeSpecial(key.kind);
      }
    }
    IndexWatch watch;
    watchFile(*platform_, data, watch);
    EXPECT_EQ(browseHits(BrowseContext{*console_, shiftJisText(), data, *hits_, watch, *window_,
                                       keywords_, true},
                         BrowseStart::List),
              BrowseEnd::Done);
    EXPECT_EQ(platform_->keysLeft(), 0u);
    return platform_->screen();
  }

  static std::vector<KeyEvent> keys(const std::string& bytes) {
    std::vector<KeyEvent> out;
    for (char c : bytes) out.push_back(KeyEvent::ofByte(static_cast<std::uint8_t>(c)));
    return out;
  }

  // The screen the log leaves (the clear that ends browsing from the list left out).
  static ScreenGrid gridOf(std::string log, unsigned columns = 80, unsigned rows = 24) {
    if (log.ends_with(str(msg::kClearScreen))) log.resize(log.size() - 4);
    ScreenGrid grid(columns, rows);
    grid.feed(log);
    return grid;
  }

  bool printerReady_ = true;
  std::unique_ptr<ScriptedPlatform> platform_;
  std::unique_ptr<Console> console_;
  std::vector<std::string> records_;
  std::unique_ptr<HitTable> hits_ = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window_ = std::make_unique<ReadWindow>();
  KeywordList keywords_ = keywordsOf({"kw", "two"});
};

// The whole terminal: the header with the keywords and the place, a row for each hit the rows
// hold, each ending by the last column but one with its cells cut on a character boundary, and
// the keys on the last line. Without colour a ">" marks the current row.
TEST_F(HitListTest, RowsFillTheTerminalAtEitherSize) {
  const struct {
    unsigned columns;
    unsigned rows;
  } sizes[] = {{80, 24}, {200, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    const std::string log = browse(keys("q"), size.columns, size.rows);
    // Browsing ended from the list leaves a cleared screen for what follows.
    EXPECT_TRUE(log.ends_with(str(msg::kClearScreen)));
    const ScreenGrid grid = gridOf(log, size.columns, size.rows);
    EXPECT_EQ(grid.wraps(), 0);
    EXPECT_EQ(grid.scrolls(), 0);
    EXPECT_EQ(grid.overwrites(), 0);
    const std::string header = grid.row(1);
    EXPECT_EQ(header.rfind(str(msg::kKeywordHeading) + "\"kw\" \"two\" ", 0), 0u);
    EXPECT_EQ(header.size(), size.columns - 1);
    EXPECT_TRUE(header.ends_with("\x82P\x81^\x82T\x82O"));  // １／５０
    for (std::size_t r = 0; r < size.rows - 2u; ++r) {
      const std::size_t n = r + 1;
      const std::string row = grid.row(static_cast<unsigned>(2 + r));
      EXPECT_EQ(row, n <= kHits ? rowOf(n, n == 1, size.columns) : "") << "row " << r;
      EXPECT_LE(row.size(), size.columns - 1u);
    }
    EXPECT_EQ(grid.row(size.rows), str(msg::kListKeys));
  }
  // At 80 columns the kanji title is cut before the character that would cross its last column,
  // and its row still ends in column 79: the author's column stays where it is.
  const ListColumns cells = listColumns(80, kHits);
  EXPECT_EQ(cells.title, 40u);
  std::string cut = "a";
  for (int i = 0; i < 19; ++i) cut += kKanji;
  EXPECT_NE(rowOf(3, false, 80).find(" " + cut + "  Author 3"), std::string::npos);
  EXPECT_EQ(rowOf(4, false, 80).size(), 79u);
}

// A terminal too small for the other screens: the header under the small-screen note's line,
// the rows under it, the keys on the last line, all of it cut to the width there is.
TEST_F(HitListTest, ASmallTerminalGetsTheListForItsSize) {
  const ScreenGrid grid = gridOf(browse(keys("q"), 60, 20), 60, 20);
  EXPECT_EQ(grid.row(1), "");
  EXPECT_TRUE(grid.row(2).ends_with("\x82P\x81^\x82T\x82O"));
  EXPECT_EQ(grid.row(3), rowOf(1, true, 60));
  EXPECT_EQ(grid.row(19), rowOf(17, false, 60));
  EXPECT_EQ(grid.row(20), str(msg::kListKeys).substr(0, 58));
  EXPECT_EQ(grid.wraps(), 0);
}

// With colour the current row is in reverse video from its first column to its last, and no
// row has a ">".
TEST_F(HitListTest, TheCurrentRowIsReversedWithColour) {
  const std::string log =
      browse({KeyEvent::of(KeyEvent::Kind::Down), KeyEvent::ofByte('q')}, 80, 24, true);
  const ScreenGrid grid = gridOf(log);
  EXPECT_EQ(grid.row(3), rowOf(2, false, 80));
  for (unsigned c = 1; c <= 79; ++c) {
    EXPECT_TRUE(grid.reversed(3, c)) << c;
    EXPECT_FALSE(grid.reversed(2, c)) << c;
  }
  EXPECT_FALSE(grid.reversed(3, 80));
  EXPECT_EQ(log.find('>'), std::string::npos);
}

// The keys at both ends: a key that would pass an end leaves the cursor there.
TEST_F(HitListTest, KeysMoveByOneAndByAPageAndStopAtTheEnds) {
  using Kind = KeyEvent::Kind;
  struct Step {
    const char* name;
    KeyEvent key;
    std::size_t current;  // the marked hit, from 1
    std::size_t top;      // the hit on the first row
  };
  const Step steps[] = {
      {"Up on the first", KeyEvent::of(Kind::Up), 1, 1},
      {"k on the first", KeyEvent::ofByte('k'), 1, 1},
      {"Page Up on the first", KeyEvent::of(Kind::PageUp), 1, 1},
      {"Home on the first", KeyEvent::of(Kind::Home), 1, 1},
      {"Down", KeyEvent::of(Kind::Down), 2, 1},
      {"J", KeyEvent::ofByte('J'), 3, 1},
      {"Page Down", KeyEvent::of(Kind::PageDown), 25, 23},
      {"Page Down to the last page", KeyEvent::of(Kind::PageDown), 47, 29},
      {"Page Down to the last", KeyEvent::of(Kind::PageDown), 50, 29},
      {"Down on the last", KeyEvent::of(Kind::Down), 50, 29},
      {"j on the last", KeyEvent::ofByte('j'), 50, 29},
      {"End on the last", KeyEvent::of(Kind::End), 50, 29},
      {"Page Down on the last", KeyEvent::of(Kind::PageDown), 50, 29},
      {"Up", KeyEvent::of(Kind::Up), 49, 29},
      {"Page Up", KeyEvent::of(Kind::PageUp), 27, 7},
      {"Page Up to the first page", KeyEvent::of(Kind::PageUp), 5, 1},
      {"k", KeyEvent::ofByte('k'), 4, 1},
      {"End", KeyEvent::of(Kind::End), 50, 29},
      {"Home", KeyEvent::of(Kind::Home), 1, 1},
  };
  std::vector<KeyEvent> pressed;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    pressed.push_back(step.key);
    std::vector<KeyEvent> all = pressed;
    all.push_back(KeyEvent::ofByte('q'));
    const ScreenGrid grid = gridOf(browse(all));
    for (std::size_t r = 0; r < 22; ++r) {
      const std::size_t n = step.top + r;
      EXPECT_EQ(grid.row(static_cast<unsigned>(2 + r)), rowOf(n, n == step.current, 80))
          << "row " << r;
    }
    const std::string place = std::to_string(step.current);
    std::string fullWidth;
    for (char d : place) fullWidth += std::string("\x82") + static_cast<char>(0x4F + d - '0');
    EXPECT_TRUE(grid.row(1).ends_with(fullWidth + "\x81^\x82T\x82O"));
  }
}

// Only the rows on the screen are read: a page reads its rows, a move within it the two rows
// whose mark moved, a record that the first read holds whole is not read again.
TEST_F(HitListTest, ReadsOnlyTheRowsOnTheScreen) {
  browse(keys("q"));
  EXPECT_EQ(platform_->reads(), 22);
  browse({KeyEvent::of(KeyEvent::Kind::Down), KeyEvent::ofByte('q')});
  EXPECT_EQ(platform_->reads(), 22 + 2);
  browse({KeyEvent::of(KeyEvent::Kind::PageDown), KeyEvent::ofByte('q')});
  EXPECT_EQ(platform_->reads(), 22 + 22);
}

// The screens of a log, each as what it shows: the list (with its marked hit) or a record (with
// its place).
std::vector<std::string> screensShown(const std::string& log) {
  std::vector<std::string> shown;
  const std::string clear = str(msg::kClearScreen);
  for (std::size_t at = log.find(clear); at != std::string::npos;) {
    const std::size_t next = log.find(clear, at + clear.size());
    const std::string screen = log.substr(at, next == std::string::npos ? next : next - at);
    at = next;
    ScreenGrid grid(80, 24);
    grid.feed(screen);
    if (screen == clear) {
      shown.push_back("cleared");
    } else if (grid.row(24) == str(msg::kListKeys) ||
               grid.row(24).starts_with(str(msg::kListNumberHead))) {
      std::string marked = "?";
      for (unsigned r = 2; r < 24; ++r) {
        if (grid.row(r).starts_with(">"))
          marked = std::to_string(std::stoi(grid.row(r).substr(1, 2)));
      }
      shown.push_back("list " + marked);
    } else {
      shown.push_back("record " + grid.row(6).substr(20));
    }
  }
  return shown;
}

// Digits then Enter open hit N on the record screen, with the digits on the footer while they
// are typed; Backspace takes one back, another key drops them (and does its own work), 0 or a
// number above the count beeps and moves nothing; l or Left on the record screen come back to
// the list at the hit shown; Enter and Right open the marked hit.
TEST_F(HitListTest, DigitsOpenAHitAndTheListComesBackAtIt) {
  using Kind = KeyEvent::Kind;
  std::vector<KeyEvent> all = keys("20\rl0\r99\r5\b7\r");
  all.push_back(KeyEvent::of(Kind::Left));
  all.push_back(KeyEvent::ofByte('3'));
  all.push_back(KeyEvent::of(Kind::Down));
  all.push_back(KeyEvent::of(Kind::Right));
  all.push_back(KeyEvent::ofByte('n'));
  all.push_back(KeyEvent::ofByte('l'));
  all.push_back(KeyEvent::ofByte('\r'));
  all.push_back(KeyEvent::ofByte('q'));
  const std::string log = browse(all);
  // The list at 7 takes 3 and Down: the digits dropped, the mark moved to 8 on the same page.
  const std::vector<std::string> expected = {
      "list 1",      "record 1920", "list 20", "record 1907", "list 8",
      "record 1908", "record 1909", "list 9",  "record 1909",
  };
  EXPECT_EQ(screensShown(log), expected);
  EXPECT_EQ(count(log, "\x07"), 2);  // 0 and 99
  const std::string typing = str(msg::kListNumberHead);
  EXPECT_NE(log.find(typing + "2" + str(msg::kListNumberTail)), std::string::npos);
  EXPECT_NE(log.find(typing + "20" + str(msg::kListNumberTail)), std::string::npos);
  EXPECT_NE(log.find(typing + "99" + str(msg::kListNumberTail)), std::string::npos);
  // Backspace: 5 is shown, then nothing but the head, then 7.
  EXPECT_NE(log.find(typing + "5" + str(msg::kListNumberTail) + str(msg::kEraseLine) +
                     "\x1b[24;8H\x1b[24;1H" + str(msg::kListKeys)),
            std::string::npos);
  // The place of the record opened by number.
  EXPECT_NE(log.find("\x82Q\x82O\x81^\x82T\x82O"), std::string::npos);  // ２０／５０
}

// p prints the marked hit; the list stays, only its last line is written again.
TEST_F(HitListTest, PrintFromTheListKeepsTheList) {
  const std::string log =
      browse({KeyEvent::of(KeyEvent::Kind::Down), KeyEvent::ofByte('p'), KeyEvent::ofByte('q')});
  EXPECT_EQ(platform_->printJobs(), 1);
  std::string expected = paperOf(test::inQuotes("kw") + test::inQuotes("two"),
                                 {"1902\r\n", "3" + kGatsu + "\r\n", "Title 2\r\n", "sub\r\n",
                                  "kind\r\n", "1\r\n", "2\r\n", "Author 2\r\n", "summary 2\r\n"});
  EXPECT_EQ(platform_->printer(), expected);
  EXPECT_EQ(count(log, str(msg::kClearScreen)), 2);  // the list, and the end
  EXPECT_EQ(platform_->printWaitNote(), "\x1b[24;1H" + str(msg::kPrintWaitingPieces[0].text));
  const ScreenGrid grid = gridOf(log);
  EXPECT_EQ(grid.row(3), rowOf(2, true, 80));
  // On a terminal the last line says that the job went, until the next key.
  EXPECT_EQ(grid.row(24), str(msg::kPrintSent));
}

// A failed print says so on the last line, with the reason after it, and a beep; the next key
// brings the keys back.
TEST_F(HitListTest, AFailedPrintSaysSoOnTheLastLine) {
  printerReady_ = false;
  const std::string log = browse(keys("pjq"));
  const std::string failed = "\x1b[24;1H" + str(msg::kEraseLine) +
                             str(msg::kPrintFailedPieces[0].text) + " " +
                             str(msg::kReasonNotWritten) + "\x07";
  const std::size_t at = log.find(failed);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(log.find("\x1b[24;1H" + str(msg::kListKeys), at), std::string::npos);
}

}  // namespace
}  // namespace mokuji
