// The record screen: ED, the keyword line from row 2, the labelled fields from row 6, each field
// wrapped with the ContinuationIndent at the layout's width (kFieldLineBytes columns at 80). On a
// terminal that is used whole, a record taller than the rows for its fields is shown a part at a
// time; otherwise it is written whole.
//
// Fixed pieces are messages; keyword and record bytes are counted data, so a dollar sign in them is
// an ordinary byte.
#include "present/record_screen.hpp"

#include "platform/stand_in.hpp"

namespace mokuji {

bool PrinterSink::admit() { return writes_ == 0 || firstAccepted_; }

void PrinterSink::note(bool accepted) {
  if (writes_++ == 0) firstAccepted_ = accepted;
  allAccepted_ = allAccepted_ && accepted;
}

void PrinterSink::piece(std::string_view text) {
  if (admit()) note(console_.printToPrinter(text));
}

void PrinterSink::data(const std::uint8_t* bytes, std::size_t count) {
  if (admit()) note(console_.writeBytes(kPrinterHandle, bytes, count, kind_));
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The record screen's field lines, as one long screen from row 6 has them: every line is counted,
// and only the lines in [from, to) reach the console (none without one). A line break between two
// lines shown is written as the long screen writes it, so lines [0, all) are byte for byte the
// long screen; the breaks before the first line shown and after the last are left out, so that a
// part starts where the cursor stands and never moves it past its last line.
class FieldLines {
 public:
  FieldLines(Console* console, std::size_t from, std::size_t to, std::size_t seek = kNone)
      : console_(console), from_(from), to_(to), seek_(seek) {}

  bool shown() const { return console_ != nullptr && line_ >= from_ && line_ < to_; }
  // A fixed piece on the current line: a label, the indent's spaces, a mark.
  void piece(std::string_view text) {
    if (shown()) console_->printMessage(text);
  }
  // A byte of the field (of the kind its index text makes it), or the CR that ends the field's
  // line.
  void byte(std::uint8_t b, OutputKind kind = OutputKind::Data) {
    if (shown()) console_->putChar(b, kind);
  }
  // The line break of a wrap (the ContinuationIndent's CR LF, a message).
  void wrapBreak() {
    if (shown() && line_ + 1 < to_) console_->printMessage(msg::kCrLf);
    ++line_;
  }
  // The LF that ends a field's last line (data).
  void lineFeed() {
    if (shown() && line_ + 1 < to_) console_->putChar(kLF);
    ++line_;
  }
  // The record's bytes from `offset` on are written next: finds the line that begins with the
  // first line shown, and the line that holds `seek`.
  void text(std::size_t offset) {
    if (line_ == from_ && top_ == kNone) top_ = offset;
    if (seekLine_ == kNone && offset >= seek_) seekLine_ = line_;
  }

  std::size_t lines() const { return line_; }
  std::size_t topOffset() const { return top_ == kNone ? 0 : top_; }
  std::size_t seekLine() const { return seekLine_ == kNone ? line_ : seekLine_; }

 private:
  Console* console_;
  std::size_t from_;
  std::size_t to_;
  std::size_t seek_;
  std::size_t line_ = 0;
  std::size_t top_ = kNone;
  std::size_t seekLine_ = kNone;
};

void writeFieldLines(FieldLines& out, const IndexText& text, const RecordFields& record,
                     std::size_t i, const MatchMarks* marks, std::size_t lineBytes) {
  std::size_t onLine = 0;
  bool inMark = false;
  auto setMark = [&](bool on) {
    if (on == inMark) return;
    out.piece(on ? msg::kMarkOn : msg::kMarkOff);
    inMark = on;
  };
  auto markAt = [&](const std::uint8_t* p) {
    setMark(marks != nullptr && marks->marked(static_cast<std::size_t>(p - record.bytes)));
  };
  auto wrap = [&] {
    if (onLine < lineBytes) return;
    setMark(false);
    out.wrapBreak();
    out.piece(msg::kIndentSpaces);
    onLine = 0;
  };

  const OutputKind kind = dataKind(text);
  if (record.has(i)) {
    const Field& field = record.fields[i];
    const RecordView whole = record.wholeCharacters(i);
    const std::uint8_t* const end = whole.bytes + whole.length;
    for (const std::uint8_t* p = whole.bytes; p < end;) {
      const std::size_t length = text.characterLength(p, end);
      out.text(static_cast<std::size_t>(p - record.bytes));
      markAt(p);
      for (std::size_t k = 0; k < length; ++k) {
        out.byte(isFieldStandIn(p[k]) ? kStandIn : p[k], kind);
      }
      onLine += text.columns(p, length);
      p += length;
      wrap();
    }
    if (field.endsWith == FieldEnd::LineEnd) {
      // The line end counts as a column of the line, so a wrap may stand between it and its LF.
      if (field.loneLead) {
        markAt(end);
        out.byte(*end);
        ++onLine;
      }
      setMark(false);
      out.byte(kCR);
      ++onLine;
      wrap();
      out.lineFeed();
      return;
    }
  }
  // Ended by a comma, or the bytes read ran out first: a missing field is an empty one.
  setMark(false);
  out.byte(kCR);
  out.lineFeed();
}

// Every label and field, into the lines.
void writeFields(FieldLines& out, const ShownRecord& shown, std::size_t lineBytes,
                 const MatchMarks* marks) {
  for (std::size_t field = 0; field < fieldsShown(shown.showSummary); ++field) {
    out.text(static_cast<std::size_t>(shown.record.field(field).bytes - shown.record.bytes));
    out.piece(kFieldLabels[field]);
    writeFieldLines(out, shown.text, shown.record, field, marks, lineBytes);
  }
}

// The screen down to where the fields begin.
void showKeywordLine(Console& console, const ShownRecord& shown) {
  console.printMessage(msg::kClearScreen);
  console.printMessage(msg::kScreenKeywordHeading);
  ScreenSink screen(console, dataKind(shown.text));
  writeKeywordLine(screen, shown.keywords, shown.text);
  console.printMessage(msg::kFirstFieldPosition);
}

unsigned decimalDigits(std::size_t n) {
  unsigned digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

void showRecord(Console& console, const ShownRecord& shown) {
  showKeywordLine(console, shown);
  FieldLines all(&console, 0, kNone);
  writeFields(all, shown, kFieldLineBytes, shown.marks);
  console.printMessage(msg::kCrLfCrLf);
}

RecordPart partHolding(const ShownRecord& shown, const ScreenLayout& layout, std::size_t offset) {
  FieldLines count(nullptr, 0, 0, offset);
  writeFields(count, shown, layout.fieldLineBytes(), nullptr);
  const std::size_t rows = layout.fieldRows();
  RecordPart part;
  if (rows == 0 || count.lines() <= rows) return part;
  part.parts = (count.lines() + rows - 1) / rows;
  part.part = count.seekLine() / rows;
  if (part.part >= part.parts) part.part = part.parts - 1;
  return part;
}

RecordPart showRecordPart(Console& console, const ShownRecord& shown, const ScreenLayout& layout,
                          std::size_t part) {
  RecordPart drawn = partHolding(shown, layout, 0);
  drawn.part = part < drawn.parts ? part : drawn.parts - 1;
  showKeywordLine(console, shown);
  const std::size_t rows = layout.fieldRows();
  const std::size_t from = drawn.parts == 1 ? 0 : drawn.part * rows;
  FieldLines lines(&console, from, drawn.parts == 1 ? kNone : from + rows);
  writeFields(lines, shown, layout.fieldLineBytes(), shown.marks);
  // Only the record whole goes on past its last line, as it always did.
  if (drawn.parts == 1) console.printMessage(msg::kCrLfCrLf);
  drawn.topOffset = lines.topOffset();
  return drawn;
}

void writeField(Console& console, const IndexText& text, const RecordFields& record, std::size_t i,
                const MatchMarks* marks, std::size_t lineBytes) {
  FieldLines all(&console, 0, kNone);
  writeFieldLines(all, text, record, i, marks, lineBytes);
}

void showMenu(Console& console, const ScreenLayout& layout, bool more) {
  printPlaced(console, layout, msg::kBrowseMenuPieces);
  if (more) {
    printPlaced(console, layout, msg::kMoreNotePieces);
    console.moveCursor(layout.at(msg::kBrowseMenuCursor));
  }
}

// A full table is where the scan stopped: more records may match than it holds, and a plus after
// the count says so.
unsigned hitTotalColumns(const HitTable& hits) {
  return 2 * decimalDigits(hits.hitCount()) + (hits.full() ? 2 : 0);
}

void writeHitTotal(Console& console, const HitTable& hits) {
  console.printCountFullWidth(hits.hitCount());
  if (hits.full()) console.printMessage(msg::kPositionMore);
}

unsigned placeColumns(std::size_t place, const HitTable& hits) {
  // Full-width digits and slash, two columns each.
  return 2 * decimalDigits(place) + 2 + hitTotalColumns(hits);
}

void writePlace(Console& console, std::size_t place, const HitTable& hits) {
  console.printCountFullWidth(static_cast<std::uint16_t>(place));
  console.printMessage(msg::kPositionSlash);
  writeHitTotal(console, hits);
}

void showPlace(Console& console, const ScreenLayout& layout, std::size_t place,
               const HitTable& hits) {
  const ScreenTraits traits = console.screenTraits();
  if (!traits.terminal || !traits.fits) return;  // line 1 is the small-screen note's
  console.markLineOne(true);
  console.moveCursor(ScreenCell{1, layout.lastColumn() + 1 - placeColumns(place, hits)});
  writePlace(console, place, hits);
  console.markLineOne(false);
  console.moveCursor(layout.at(msg::kBrowseMenuCursor));
}

}  // namespace mokuji
