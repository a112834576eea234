// The hit list and its keys.
//
// A page is drawn whole after ED; a move within the page redraws only the two rows whose mark
// changes and the place in the header. The window is shared with the record screen: the list
// reads its rows into it, so whoever shows a record afterwards reads that record again.
#include "present/hit_list.hpp"

#include "platform/stand_in.hpp"
#include "present/browse_keys.hpp"

namespace mokuji {

namespace {

// The fields a row shows.
constexpr std::size_t kYearField = 0;
constexpr std::size_t kIssueField = 1;
constexpr std::size_t kTitleField = 2;
constexpr std::size_t kAuthorField = 7;

// Cells beside the title; the author gets more room on a wide terminal.
constexpr std::size_t kYearColumns = 8;
constexpr std::size_t kIssueColumns = 8;
constexpr std::size_t kAuthorColumns = 16;
constexpr std::size_t kWideAuthorColumns = 24;
constexpr unsigned kWideTerminal = 120;
constexpr std::size_t kCellGaps = 4;  // a space after the number, the year, the issue, the title

// What a row reads first: enough for the fields of almost every record.
constexpr std::size_t kRowReadBytes = 1024;

// The bytes of a cell at most: every column of the widest terminal laid out, and up to four
// bytes for each (a Shift-JIS character has no more bytes than columns; other encodings may).
constexpr std::size_t kRowBytes = 4 * kLargestSize;

constexpr std::uint8_t kSpaces[] = "                                ";

unsigned decimalDigits(std::size_t n) {
  unsigned digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Writes a row's cells from its first column, never past its last.
class RowWriter {
 public:
  RowWriter(Console& console, const IndexText& text, std::size_t columns)
      : console_(console), text_(text), left_(columns) {}

  void blank(std::size_t count) {
    if (count > left_) count = left_;
    left_ -= count;
    while (count > 0) {
      const std::size_t n = count < sizeof kSpaces - 1 ? count : sizeof kSpaces - 1;
      (void)console_.writeBytes(kConsoleHandle, kSpaces, n);  // the console never fails
      count -= n;
    }
  }

  // The view's characters that fit in `width` columns (cut before one that would cross), then
  // spaces to the width.
  void text(RecordView view, std::size_t width) {
    if (width > left_) width = left_;
    std::uint8_t shown[kRowBytes];
    std::size_t used = 0;
    std::size_t columns = 0;
    const std::uint8_t* const end = view.bytes + view.length;
    for (const std::uint8_t* p = view.bytes; p < end;) {
      const std::size_t length = text_.characterLength(p, end);
      const std::size_t wide = text_.columns(p, length);
      if (columns + wide > width || used + length > sizeof shown) break;
      for (std::size_t k = 0; k < length; ++k) {
        shown[used++] = isFieldStandIn(p[k]) ? kStandIn : p[k];
      }
      columns += wide;
      p += length;
    }
    if (used > 0) (void)console_.writeBytes(kConsoleHandle, shown, used, dataKind(text_));
    left_ -= columns;
    blank(width - columns);
  }

  // The number right-aligned in `width` columns.
  void number(std::size_t n, std::size_t width) {
    std::uint8_t digits[kHitNumberDigits + 1];
    std::size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = static_cast<std::uint8_t>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < sizeof digits);
    if (count < width) blank(width - count);
    if (count > left_) return;
    (void)console_.writeBytes(kConsoleHandle, digits + sizeof digits - count, count);
    left_ -= count;
  }

  // A fixed text (the marker).
  void message(std::string_view text) { left_ -= printWithin(console_, text, left_); }

 private:
  Console& console_;
  const IndexText& text_;
  std::size_t left_;
};

// The keyword line cut to what one line holds: its continuation lines join it, and nothing is
// written past the columns given.
class CutSink final : public TextSink {
 public:
  CutSink(Console& console, const IndexText& text, std::size_t columns)
      : console_(console), text_(text), left_(columns) {}
  void piece(std::string_view text) override {
    // The keyword before a continuation already ends with a space.
    if (text == msg::kContinuationIndent || left_ == 0) return;
    const std::size_t written = printWithin(console_, text, left_);
    left_ = written < text.size() ? 0 : left_ - written;
  }
  void data(const std::uint8_t* bytes, std::size_t count) override {
    // Keywords are in the index text's encoding; columns count as its characters take them.
    const std::uint8_t* const end = bytes + count;
    std::size_t length = 0;
    std::size_t columns = 0;
    while (length < count) {
      const std::size_t n = text_.characterLength(bytes + length, end);
      const std::size_t wide = text_.columns(bytes + length, n);
      if (columns + wide > left_) break;
      length += n;
      columns += wide;
    }
    if (length > 0)
      (void)console_.writeBytes(kConsoleHandle, bytes, length, mokuji::dataKind(text_));
    left_ = length < count ? 0 : left_ - columns;
  }

 private:
  Console& console_;
  const IndexText& text_;
  std::size_t left_;
};

bool fieldsComplete(const RecordFields& record) {
  if (record.count > kAuthorField) return record.fields[kAuthorField].endsWith != FieldEnd::Cut;
  return record.count > 0 && record.fields[record.count - 1].endsWith == FieldEnd::LineEnd;
}

class HitList {
 public:
  HitList(const BrowseContext& context, ListState& state)
      : c_(context), console_(context.console), s_(state) {}

  ListExit run() {
    relayout();
    drawAll();
    for (;;) {
      // Nothing drawn from a changed file stands: the dialogue says so instead.
      if (changed_) return ListExit::FileChanged;
      const KeyEvent key = console_.getKeyOrSpecial();
      if (key.ends()) return ListExit::Ended;
      if (key.kind == KeyEvent::Kind::Resize) {
        relayout();
        drawAll();
        continue;
      }
      const BrowseAction action = listAction(key);
      bool footerChanged = noteShown_;
      noteShown_ = false;
      if (s_.digitCount > 0 && action != BrowseAction::Digit && action != BrowseAction::Rubout &&
          action != BrowseAction::Open) {
        s_.digitCount = 0;  // another key drops them
        footerChanged = true;
      }
      const HitTable::Position rows = static_cast<HitTable::Position>(g_.rows);
      switch (action) {
        case BrowseAction::Up:
          moveTo(s_.current - 1, s_.top);
          break;
        case BrowseAction::Down:
          moveTo(s_.current + 1, s_.top);
          break;
        case BrowseAction::PageUp:
          moveTo(s_.current - rows, s_.top - rows);
          break;
        case BrowseAction::PageDown:
          moveTo(s_.current + rows, s_.top + rows);
          break;
        case BrowseAction::First:
          moveTo(0, 0);
          break;
        case BrowseAction::Last:
          moveTo(last(), last());
          break;
        case BrowseAction::Digit:
          if (s_.digitCount == kHitNumberDigits) {
            console_.putChar(kBEL);
          } else {
            s_.digits[s_.digitCount++] = static_cast<char>(key.byte);
            footerChanged = true;
          }
          break;
        case BrowseAction::Rubout:
          if (s_.digitCount > 0) {
            --s_.digitCount;
            footerChanged = true;
          }
          break;
        case BrowseAction::Open:
          if (s_.digitCount == 0) return ListExit::Open;
          if (openTyped()) return ListExit::Open;
          footerChanged = true;
          break;
        case BrowseAction::Print:
          print();
          footerChanged = false;
          break;
        case BrowseAction::Leave:
          console_.printMessage(msg::kClearScreen);
          return ListExit::Leave;
        default:
          break;
      }
      if (footerChanged) drawFooter();
      park();
    }
  }

 private:
  HitTable::Position last() const { return c_.hits.hitCount() - 1; }
  HitTable::Position maxTop() const {
    const HitTable::Position rows = static_cast<HitTable::Position>(g_.rows);
    return c_.hits.hitCount() > rows ? c_.hits.hitCount() - rows : 0;
  }

  // The top within the table, and the current row on the page.
  void settle(HitTable::Position& top) const {
    const HitTable::Position rows = static_cast<HitTable::Position>(g_.rows);
    if (top > maxTop()) top = maxTop();
    if (top < 0) top = 0;
    if (s_.current < top) top = s_.current;
    if (s_.current >= top + rows) top = s_.current - rows + 1;
  }

  void relayout() {
    g_ = listGeometry(console_.screenTraits());
    cells_ = listColumns(g_.columns, c_.hits.hitCount());
    settle(s_.top);
  }

  // At either end a key that would pass it leaves the cursor there.
  void moveTo(HitTable::Position to, HitTable::Position top) {
    if (to < 0) to = 0;
    if (to > last()) to = last();
    const HitTable::Position was = s_.current;
    s_.current = to;
    settle(top);
    if (top != s_.top) {
      s_.top = top;
      drawAll();
    } else if (to != was) {
      drawRow(was);
      drawRow(to);
      drawPlace();
    }
  }

  // The hit whose number was typed, when there is one; beeps otherwise.
  bool openTyped() {
    std::size_t number = 0;
    for (std::size_t i = 0; i < s_.digitCount; ++i) {
      number = number * 10 + static_cast<std::size_t>(s_.digits[i] - '0');
    }
    s_.digitCount = 0;
    if (number == 0 || number > c_.hits.hitCount()) {
      console_.putChar(kBEL);
      return false;
    }
    s_.current = static_cast<HitTable::Position>(number - 1);
    return true;
  }

  bool colour() const { return console_.screenTraits().colour; }

  void drawAll() {
    console_.printMessage(msg::kClearScreen);
    drawHeader();
    for (std::size_t r = 0; r < g_.rows; ++r) {
      const HitTable::Position p = s_.top + static_cast<HitTable::Position>(r);
      if (p > last()) break;
      drawRow(p);
    }
    drawFooter();
    park();
  }

  // The columns the place takes at most, and where it starts (0: no room for it).
  unsigned placeWidth() const { return placeColumns(c_.hits.hitCount(), c_.hits); }
  unsigned placeStart() const {
    return g_.columns > placeWidth() + 1 ? g_.columns - placeWidth() : 0;
  }

  void drawHeader() {
    console_.moveCursor(ScreenCell{g_.headerRow, 1});
    // The keywords end a column before the place, or at the last column but one without it.
    std::size_t room = g_.columns > 1 ? g_.columns - 1 : 0;
    if (placeStart() != 0) room = placeStart() > 2 ? placeStart() - 2 : 0;
    CutSink header(console_, c_.text, room);
    header.piece(msg::kKeywordHeading);
    writeKeywordLine(header, c_.keywords, c_.text);
    drawPlace();
  }

  void drawPlace() {
    if (placeStart() == 0) return;
    const bool lineOne = g_.headerRow == 1;
    if (lineOne) console_.markLineOne(true);
    console_.moveCursor(ScreenCell{g_.headerRow, placeStart()});
    const std::size_t place = static_cast<std::size_t>(s_.current) + 1;
    RowWriter(console_, c_.text, placeWidth()).blank(placeWidth() - placeColumns(place, c_.hits));
    writePlace(console_, place, c_.hits);
    if (lineOne) console_.markLineOne(false);
  }

  unsigned rowOf(HitTable::Position p) const {
    return g_.firstRow + static_cast<unsigned>(p - s_.top);
  }

  void drawRow(HitTable::Position p) {
    const RecordFields record = readFields(c_.hits.entry(p));
    console_.moveCursor(ScreenCell{rowOf(p), 1});
    const bool current = p == s_.current;
    const bool reverse = current && colour();
    if (reverse) console_.printMessage(msg::kMarkOn);
    RowWriter row(console_, c_.text, g_.columns - 1);
    if (current && !reverse) {
      row.message(msg::kListCurrent);
    } else {
      row.blank(1);
    }
    row.number(static_cast<std::size_t>(p) + 1, cells_.number);
    row.blank(1);
    row.text(record.wholeCharacters(kYearField), cells_.year);
    row.blank(1);
    row.text(record.wholeCharacters(kIssueField), cells_.issue);
    row.blank(1);
    row.text(record.wholeCharacters(kTitleField), cells_.title);
    row.blank(1);
    row.text(record.wholeCharacters(kAuthorField), cells_.author);
    if (reverse) console_.printMessage(msg::kMarkOff);
  }

  // The hit's record as far as the row's fields go: a first read of a little, and the whole
  // record only when its author lies beyond that.
  RecordFields readFields(const HitEntry& entry) {
    const std::size_t first = entry.length < kRowReadBytes ? entry.length : kRowReadBytes;
    const long got =
        readIntoWindow(console_.platform(), c_.dataFile, entry.offset, c_.window, first);
    const std::size_t read = got < 0 ? 0 : static_cast<std::size_t>(got);
    if (!stillAsScanned(console_.platform(), c_.dataFile, c_.watch)) changed_ = true;
    const std::uint8_t lineEnd = c_.watch.lineEnd;
    RecordFields record = splitRecord(c_.text, RecordView{c_.window.bytes, read}, lineEnd);
    if (read == first && first < entry.length && !fieldsComplete(record)) {
      const std::size_t all =
          readHitRecord(console_.platform(), c_.dataFile, entry, c_.window, lineEnd);
      record = splitRecord(c_.text, RecordView{c_.window.bytes, all}, lineEnd);
    }
    return record;
  }

  void drawFooter() {
    console_.moveCursor(ScreenCell{g_.footerRow, 1});
    std::size_t left = g_.columns - 1;
    if (s_.digitCount > 0) {
      left -= printWithin(console_, msg::kListNumberHead, left);
      const std::size_t n = s_.digitCount < left ? s_.digitCount : left;
      (void)console_.writeBytes(kConsoleHandle, reinterpret_cast<const std::uint8_t*>(s_.digits),
                                n);
      left -= n;
      digitsEnd_ = g_.columns - left;
      left -= printWithin(console_, msg::kListNumberTail, left);
    } else {
      left -= printWithin(console_, msg::kListKeys, left);
    }
    console_.printMessage(msg::kEraseLine);
  }

  // The cursor at the start of the current row, or after the digits being typed.
  void park() {
    if (s_.digitCount > 0) {
      console_.moveCursor(ScreenCell{g_.footerRow, static_cast<unsigned>(digitsEnd_)});
    } else {
      console_.moveCursor(ScreenCell{rowOf(s_.current), 1});
    }
  }

  // Prints the current hit; the footer says how it went until the next key.
  void print() {
    s_.digitCount = 0;
    const std::size_t got = readHitRecord(console_.platform(), c_.dataFile,
                                          c_.hits.entry(s_.current), c_.window, c_.watch.lineEnd);
    const RecordFields record =
        splitRecord(c_.text, RecordView{c_.window.bytes, got}, c_.watch.lineEnd);
    const PrintOutcome printed = sendToPrinter(c_, record, ScreenCell{g_.footerRow, 1});
    if (printed.fileChanged) {
      changed_ = true;
      return;
    }
    if (printed.ok() && !printed.job.converterMissing && !console_.screenTraits().terminal) {
      drawFooter();
      return;
    }
    console_.moveCursor(ScreenCell{g_.footerRow, 1});
    console_.printMessage(msg::kEraseLine);
    std::size_t left = g_.columns - 1;
    if (!printed.ok()) {
      left -= printWithin(console_, msg::kPrintFailedPieces[0].text, left);
      if (!printed.job.ok() && left > 1) {
        RowWriter(console_, c_.text, 1).blank(1);
        writePrintReason(console_, printed.job, left - 1);
      }
      console_.putChar(kBEL);
    } else if (printed.job.converterMissing) {
      std::string_view note = msg::kConverterMissingPieces[0].text;
      if (note.starts_with(msg::kEraseLine)) note.remove_prefix(msg::kEraseLine.size());
      printWithin(console_, note, left);
    } else {
      writePrintNote(console_, printed.job, left);
    }
    noteShown_ = true;
  }

  const BrowseContext& c_;
  Console& console_;
  ListState& s_;
  ListGeometry g_;
  ListColumns cells_;
  bool noteShown_ = false;     // the footer holds a print's outcome instead of the keys
  bool changed_ = false;       // a read found the data file changed since its scan
  std::size_t digitsEnd_ = 1;  // the column after the digits on the footer
};

}  // namespace

ListGeometry listGeometry(const ScreenTraits& traits) {
  ListGeometry g;
  g.columns = traits.columns < kLargestSize ? traits.columns : kLargestSize;
  const unsigned rows = traits.rows < kLargestSize ? traits.rows : kLargestSize;
  g.headerRow = traits.fits ? 1 : 2;
  g.firstRow = g.headerRow + 1;
  g.footerRow = rows > g.firstRow ? rows : g.firstRow + 1;
  g.rows = g.footerRow - g.firstRow;
  return g;
}

ListColumns listColumns(unsigned terminalColumns, std::size_t hitCount) {
  ListColumns cells;
  cells.number = decimalDigits(hitCount);
  cells.year = kYearColumns;
  cells.issue = kIssueColumns;
  cells.author = terminalColumns >= kWideTerminal ? kWideAuthorColumns : kAuthorColumns;
  // The row ends by the last column but one; the first holds the marker.
  const std::size_t usable = terminalColumns > 1 ? terminalColumns - 1 : 0;
  const std::size_t others = 1 + cells.number + cells.year + cells.issue + cells.author + kCellGaps;
  cells.title = usable > others ? usable - others : 0;
  return cells;
}

ListExit runHitList(const BrowseContext& context, ListState& state) {
  return HitList(context, state).run();
}

}  // namespace mokuji
