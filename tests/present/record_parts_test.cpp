// A record taller than the screen, a part at a time, on terminals of several sizes: every part
// keeps the keyword line and the menu line, the parts together hold the long screen's lines once
// each, nothing scrolls or is written over, and the keys and a resize move between them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "present/browse.hpp"
#include "present/record_bytes.hpp"
#include "present/screen_grid.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::inQuotes;
using test::keywordsOf;
using test::paperOf;
using test::ScreenGrid;
using test::str;

const std::string kKanji = "\x8a\xbf";  // 漢

// A summary of numbered tokens of mixed widths ("<0001漢>", eight bytes each), no comma in it:
// any fourteen bytes of it occur once.
std::string longSummary(int tokens) {
  std::string text;
  for (int i = 0; i < tokens; ++i) {
    const std::string n = std::to_string(10000 + i).substr(1);
    text += "<" + n + kKanji + ">";
  }
  return text;
}

const std::string kRecords[] = {
    "1995,1,Short kw,S1,K1,1,2,A1,one line\r",
    "\n1996,2,Tall kw," + std::string(70, 't') + ",K2,3,4,A2," + longSummary(1400) + "\r",
    "\n1997,3,Third kw,S3,K3,5,6,A3,one line\r",
};

// The screens written, cut at every screen clear.
std::vector<std::string> screensOf(const std::string& log) {
  std::vector<std::string> screens;
  const std::string clear = str(msg::kClearScreen);
  for (std::size_t at = log.find(clear); at != std::string::npos;) {
    const std::size_t next = log.find(clear, at + clear.size());
    screens.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return screens;
}

class RecordParts : public ::testing::Test {
 protected:
  void SetUp() override {
    hits_->clearHits();
    std::string file;
    for (const std::string& record : kRecords) {
      offsets_.push_back(file.size());
      file += record;
    }
    platform_.addFile("ZV.TXT", file);
    dataFile_ = console_.openFile(reinterpret_cast<const std::uint8_t*>("ZV.TXT"), 6,
                                  NameOrigin::CommandLine);
    ASSERT_GE(dataFile_, 0);
    watchFile(platform_, dataFile_, watch_);
    for (std::size_t r = 0; r < 3; ++r) {
      ASSERT_FALSE(hits_->appendHit(offsets_[r], static_cast<std::uint16_t>(kRecords[r].size())));
    }
    hits_->endHits();
  }

  BrowseContext context() {
    return BrowseContext{console_, shiftJisText(), dataFile_, *hits_,
                         watch_,   *window_,       keywords_, true};
  }

  void browse(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) {
      if (key.isByte()) {
        platform_.typeKeys(std::string(1, static_cast<char>(key.byte)));
      } else {
        platform_.typeSpecial(key.kind);
      }
    }
    EXPECT_EQ(browseHits(context()), BrowseEnd::Done);
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }

  // The rows of fields of the tall record as one long screen of the width has them.
  std::vector<std::string> longScreenRows(unsigned columns) {
    ScriptedPlatform tall;
    tall.setTerminalSize(columns, 600);
    Console console(tall);
    const std::string bytes = kRecords[1];
    const RecordFields record = test::splitOf(bytes);
    showRecordPart(console, ShownRecord{shiftJisText(), record, keywords_, true},
                   layoutFor(tall.screenTraits()), 0);
    ScreenGrid grid(columns, 600);
    grid.feed(tall.screen());
    std::vector<std::string> rows;
    for (unsigned r = kFirstFieldRow; r <= 600; ++r) rows.push_back(grid.row(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  static KeyEvent key(char c) { return KeyEvent::ofByte(static_cast<std::uint8_t>(c)); }
  static KeyEvent special(KeyEvent::Kind kind) { return KeyEvent::of(kind); }

  ScriptedPlatform platform_;
  Console console_{platform_};
  int dataFile_ = -1;
  std::vector<std::size_t> offsets_;
  std::unique_ptr<HitTable> hits_ = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window_ = std::make_unique<ReadWindow>();
  IndexWatch watch_;
  KeywordList keywords_ = keywordsOf({"kw"});
};

// At each size, Space shows one part after the other: together they are the long screen's rows,
// none lost or repeated; each part has the keyword line, the menu on the last row but one, the
// note beside it on all but the last, and the place ending in the last column but one.
TEST_F(RecordParts, EveryLineOnceAndNothingScrolledOrOverwritten) {
  const struct {
    unsigned columns;
    unsigned rows;
  } sizes[] = {{80, 24}, {80, 40}, {100, 30}, {200, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    SetUp();
    platform_.clearScreenLog();
    platform_.setTerminalSize(size.columns, size.rows);
    const std::vector<std::string> rows = longScreenRows(size.columns);
    const std::size_t perPart = size.rows - 8;
    const std::size_t parts = (rows.size() + perPart - 1) / perPart;
    ASSERT_GE(parts, 2u);
    // Field lines hold W - 22 bytes by the 58-byte rule: a label and a line end by column W - 1.
    for (const std::string& row : rows) EXPECT_LE(row.size(), size.columns - 1u) << row;

    std::vector<KeyEvent> keys = {key('n')};
    for (std::size_t p = 1; p < parts; ++p) keys.push_back(key(' '));
    keys.push_back(key('q'));
    browse(keys);

    const std::vector<std::string> screens = screensOf(platform_.screen());
    ASSERT_EQ(screens.size(), 1 + parts);
    std::vector<std::string> shown;
    for (std::size_t p = 0; p < parts; ++p) {
      SCOPED_TRACE("part " + std::to_string(p));
      ScreenGrid grid(size.columns, size.rows);
      grid.feed(screens[1 + p]);
      EXPECT_EQ(grid.scrolls(), 0);
      EXPECT_EQ(grid.wraps(), 0);
      EXPECT_EQ(grid.overwrites(), 0);
      EXPECT_EQ(grid.row(2), str(msg::kKeywordHeading) + "\"kw\"");
      const std::string menu = str(msg::kBrowseMenuPieces[0].text);
      const std::string note = p + 1 < parts ? str(msg::kMoreNotePieces[0].text) : "";
      EXPECT_EQ(grid.row(size.rows - 1), note + std::string(9 - note.size(), ' ') + menu);
      const std::string place = "\x82Q\x81^\x82R";  // ２／３
      EXPECT_EQ(grid.row(1), std::string(size.columns - 1 - place.size(), ' ') + place);
      EXPECT_EQ(grid.row(size.rows - 2), "");
      for (unsigned r = kFirstFieldRow; r < size.rows - 2; ++r) shown.push_back(grid.row(r));
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    EXPECT_EQ(shown, rows);
  }
}

// The first row of fields and the place of each screen, in order.
struct Seen {
  std::string place;
  std::string firstRow;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::string& log, unsigned columns, unsigned rows) {
  std::vector<Seen> all;
  for (const std::string& screen : screensOf(log)) {
    ScreenGrid grid(columns, rows);
    grid.feed(screen);
    std::string place = grid.row(1);
    place.erase(0, place.find_first_not_of(' '));
    all.push_back(Seen{place, grid.row(kFirstFieldRow)});
  }
  return all;
}

// Space and Page Down go on through the parts, then to the next hit; Page Up back, then to the
// previous hit, whose first part it shows; every other move to a hit shows its first part too.
TEST_F(RecordParts, SpaceAndPagesWalkThePartsThenTheHits) {
  platform_.setTerminalSize(80, 24);
  const std::vector<std::string> rows = longScreenRows(80);
  ASSERT_GE((rows.size() + 15) / 16, 4u);  // four parts at least at 80 x 24
  using Kind = KeyEvent::Kind;
  browse({key(' '), key(' '), special(Kind::PageDown), special(Kind::PageDown),
          special(Kind::PageUp), special(Kind::PageUp), special(Kind::PageUp),
          special(Kind::PageUp), special(Kind::End), special(Kind::PageUp), key(' '), key('b'),
          key('e')});
  const std::string year1 = str(msg::kLabelYear) + "1995";
  const std::string year2 = str(msg::kLabelYear) + "1996";
  const std::string year3 = str(msg::kLabelYear) + "1997";
  const std::string one = "\x82P\x81^\x82R", two = "\x82Q\x81^\x82R", three = "\x82R\x81^\x82R";
  const std::vector<Seen> expected = {
      {one, year1},     // the first hit
      {two, year2},     // Space on a record that fits: the next hit, its first part
      {two, rows[16]},  // Space: the second part
      {two, rows[32]},  // Page Down: the third
      {two, rows[48]},  // the last
      {two, rows[32]},  // Page Up
      {two, rows[16]},  //
      {two, year2},     // back at the first part
      {one, year1},     // Page Up on the first part: the previous hit
      {three, year3},   // End
      {two, year2},     // Page Up: the previous hit at its first part
      {two, rows[16]},  // Space
      {one, year1},     // b: the previous hit
  };
  EXPECT_EQ(seen(platform_.screen(), 80, 24), expected);
}

// p prints the whole record, once, and draws the part shown again.
TEST_F(RecordParts, PrintPrintsTheWholeRecordAndKeepsThePart) {
  platform_.setTerminalSize(80, 24);
  browse({key('n'), key(' '), key('p'), key('e')});
  const std::vector<std::string> screens = screensOf(platform_.screen());
  ASSERT_EQ(screens.size(), 4u);
  // On a terminal the last line then says that the job went.
  EXPECT_EQ(screens[3],
            screens[2] + "\x1b[24;1H\x1b[K" + str(msg::kPrintSent) + str(msg::kMoreNoteBlank));
  EXPECT_EQ(platform_.printJobs(), 1);
  // The paper's layout: 58-byte lines whatever the terminal, the summary whole.
  ScriptedPlatform paper;
  Console console(paper);
  PrinterSink printer(console);
  writePrintedRecord(printer, shiftJisText(), keywords_, true, test::splitOf(kRecords[1]));
  EXPECT_EQ(platform_.printer(), paper.printer());
}

// A resize draws the record at once for the new size, at the part that holds the line that was
// at the top; too small a terminal gets the record whole, as the 80 x 24 screen always had it,
// without the place; when it grows again the part and the place are back.
TEST_F(RecordParts, AResizeRedrawsAtThePartHoldingTheTopLine) {
  platform_.setTerminalSize(80, 24);
  const std::vector<std::string> at80 = longScreenRows(80);
  const std::vector<std::string> at120 = longScreenRows(120);
  platform_.typeKeys("n   ");  // the tall hit's fourth part at 80 x 24: rows 48 on
  platform_.resizeTo(80, 40);  // 32 rows a part: row 48 is in the second, which starts at 32
  platform_.resizeTo(60, 20);
  platform_.resizeTo(80, 24);  // row 32 is in the third part
  platform_.resizeTo(120, 40);
  platform_.typeKeys("e");
  EXPECT_EQ(browseHits(context()), BrowseEnd::Done);

  const std::vector<std::string> screens = screensOf(platform_.screen());
  ASSERT_EQ(screens.size(), 9u);
  auto grid = [&](std::size_t i, unsigned columns, unsigned rows) {
    ScreenGrid g(columns, rows);
    g.feed(screens[i]);
    return g;
  };
  const std::string place = "\x82Q\x81^\x82R";  // ２／３
  EXPECT_EQ(grid(4, 80, 24).row(kFirstFieldRow), at80[48]);
  const ScreenGrid tall = grid(5, 80, 40);
  EXPECT_EQ(tall.row(kFirstFieldRow), at80[32]);
  EXPECT_EQ(tall.row(39).substr(9), str(msg::kBrowseMenuPieces[0].text));
  EXPECT_NE(tall.row(1).find(place), std::string::npos);
  // Too small: the whole record from row 6, as showRecord draws it, no place, the menu at row 23.
  {
    ScriptedPlatform whole;
    Console console(whole);
    const std::string bytes = kRecords[1];
    showRecord(console, ShownRecord{shiftJisText(), test::splitOf(bytes), keywords_, true});
    EXPECT_EQ(screens[6], whole.screen() + str(msg::kBrowseMenu));
  }
  const ScreenGrid back = grid(7, 80, 24);
  EXPECT_EQ(back.row(kFirstFieldRow), at80[32]);
  EXPECT_NE(back.row(1).find(place), std::string::npos);

  // At 120 columns the lines are longer: the part is the one whose lines hold the text that was
  // at the top (the summary's bytes after the indent of that line, found in the long screen).
  auto summaryOf = [](const std::vector<std::string>& rows, std::size_t& firstLine) {
    firstLine = 0;
    while (rows[firstLine].find("<0000") == std::string::npos) ++firstLine;
    std::string text = rows[firstLine].substr(rows[firstLine].find("<0000"));
    for (std::size_t r = firstLine + 1; r < rows.size(); ++r) text += rows[r].substr(20);
    return text;
  };
  std::size_t first80 = 0;
  std::size_t first120 = 0;
  const std::string text80 = summaryOf(at80, first80);
  const std::string text120 = summaryOf(at120, first120);
  ASSERT_EQ(text80, text120);
  const std::string topWindow = at80[32].substr(20, 14);
  const std::size_t topAt = text120.find(topWindow);
  ASSERT_NE(topAt, std::string::npos);
  ASSERT_EQ(text120.find(topWindow, topAt + 1), std::string::npos);
  // Line first120 holds the summary's first bytes (after the label), each later one 98.
  const std::size_t firstBytes = at120[first120].size() - at120[first120].find("<0000");
  const std::size_t line120 =
      topAt < firstBytes ? first120 : first120 + 1 + (topAt - firstBytes) / 98;
  const ScreenGrid wide = grid(8, 120, 40);
  EXPECT_EQ(wide.row(kFirstFieldRow), at120[line120 / 32 * 32]);
  // e leaves the menu line's place to the again question, and blanks the note beside it.
  const std::string blank = "\x1b[39;1H" + std::string(9, ' ');
  ASSERT_TRUE(screens[8].ends_with(blank));
  EXPECT_NE(screens[8].find("\x1b[39;1H" + str(msg::kMoreNotePieces[0].text)), std::string::npos);
}

// Through a pipe a tall record is written whole as it always was: Space and l do nothing, and
// Page Down is the next hit, as before.
TEST_F(RecordParts, ThroughAPipeTheRecordIsWholeAndSpaceDoesNothing) {
  browse({key('n'), key(' '), key('l'), key('e')});
  const std::vector<std::string> screens = screensOf(platform_.screen());
  ASSERT_EQ(screens.size(), 2u);
  ScriptedPlatform pipe;
  Console console(pipe);
  const std::string bytes = kRecords[1];
  showRecord(console, ShownRecord{shiftJisText(), test::splitOf(bytes), keywords_, true});
  EXPECT_EQ(screens[1], pipe.screen() + str(msg::kBrowseMenu));
}

}  // namespace
}  // namespace mokuji
