// The record screen: ED, the keyword line from row 2, the labelled fields from row 6, each field
// wrapped at kFieldLineBytes columns with the ContinuationIndent. The screen is neither paged nor
// clipped.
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

void showRecord(Console& console, const ShownRecord& shown) {
  console.printMessage(msg::kClearScreen);
  console.printMessage(msg::kScreenKeywordHeading);
  ScreenSink screen(console, dataKind(shown.text));
  writeKeywordLine(screen, shown.keywords, shown.text);
  console.printMessage(msg::kFirstFieldPosition);
  for (std::size_t field = 0; field < fieldsShown(shown.showSummary); ++field) {
    console.printMessage(kFieldLabels[field]);
    writeField(console, shown.text, shown.record, field, shown.marks);
  }
  console.printMessage(msg::kCrLfCrLf);
}

void writeField(Console& console, const IndexText& text, const RecordFields& record, std::size_t i,
                const MatchMarks* marks) {
  std::size_t onLine = 0;
  bool inMark = false;
  auto setMark = [&](bool on) {
    if (on == inMark) return;
    console.printMessage(on ? msg::kMarkOn : msg::kMarkOff);
    inMark = on;
  };
  auto markAt = [&](const std::uint8_t* p) {
    setMark(marks != nullptr && marks->marked(static_cast<std::size_t>(p - record.bytes)));
  };
  auto wrap = [&] {
    if (onLine < kFieldLineBytes) return;
    setMark(false);
    console.printMessage(msg::kContinuationIndent);
    onLine = 0;
  };

  const OutputKind kind = dataKind(text);
  if (record.has(i)) {
    const Field& field = record.fields[i];
    const RecordView whole = record.wholeCharacters(i);
    const std::uint8_t* const end = whole.bytes + whole.length;
    for (const std::uint8_t* p = whole.bytes; p < end;) {
      const std::size_t length = text.characterLength(p, end);
      markAt(p);
      for (std::size_t k = 0; k < length; ++k) {
        console.putChar(isFieldStandIn(p[k]) ? kStandIn : p[k], kind);
      }
      onLine += text.columns(p, length);
      p += length;
      wrap();
    }
    if (field.endsWith == FieldEnd::LineEnd) {
      // The line end counts as a column of the line, so a wrap may stand between it and its LF.
      if (field.loneLead) {
        markAt(end);
        console.putChar(*end);
        ++onLine;
      }
      setMark(false);
      console.putChar(kCR);
      ++onLine;
      wrap();
      console.putChar(kLF);
      return;
    }
  }
  // Ended by a comma, or the bytes read ran out first: a missing field is an empty one.
  setMark(false);
  console.putChar(kCR);
  console.putChar(kLF);
}

void showPlace(Console& console, std::size_t place, std::size_t count) {
  const ScreenTraits traits = console.screenTraits();
  if (!traits.terminal || !traits.fits) return;  // line 1 is the small-screen note's
  auto digits = [](std::size_t n) {
    unsigned d = 1;
    while (n >= 10) {
      n /= 10;
      ++d;
    }
    return d;
  };
  // Full-width digits and slash, two columns each; the last one ends in column 79.
  const unsigned width = 2 * (digits(place) + 1 + digits(count));
  console.markLineOne(true);
  console.moveCursor(ScreenCell{1, 80 - width});
  console.printCountFullWidth(static_cast<std::uint16_t>(place));
  console.printMessage(msg::kPositionSlash);
  console.printCountFullWidth(static_cast<std::uint16_t>(count));
  console.markLineOne(false);
  console.moveCursor(msg::kBrowseMenuCursor);
}

void markKeywords(const KeywordList& keywords, const IndexText& text, const RecordFields& record,
                  KeywordMarker& marker, MatchMarks& marks) {
  marker.setText(text);
  setMarkerKeywords(keywords, marker);
  marker.mark(record.bytes, record.length, marks);
}

}  // namespace mokuji
