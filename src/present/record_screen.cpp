// The record screen: ED, the keyword line from row 2, the labelled fields from row 6, each field
// wrapped at 58 bytes with the ContinuationIndent. The screen is neither paged nor clipped.
//
// Fixed pieces are messages; keyword and record bytes are counted data, so a dollar sign in them is
// an ordinary byte.
#include "present/record_screen.hpp"

#include <cstring>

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
  if (admit()) note(console_.writeBytes(kPrinterHandle, bytes, count));
}

bool writeKeywordLine(Console& console, const KeywordList& keywords, Output output) {
  if (output == Output::Screen) {
    ScreenSink screen(console);
    writeKeywordLine(screen, keywords);
    return true;
  }
  PrinterSink printer(console);
  writeKeywordLine(printer, keywords);
  return printer.allAccepted();
}

std::size_t printField(Console& console, RecordView record, std::size_t position) {
  PrinterSink printer(console);
  return printField(printer, record, position);
}

void showRecord(Console& console, const KeywordList& keywords, bool showSummary, RecordView record,
                const MatchMarks* marks) {
  record = throughRecordEnd(record);
  console.printMessage(msg::kClearScreen);
  console.printMessage(msg::kScreenKeywordHeading);
  ScreenSink screen(console);
  writeKeywordLine(screen, keywords);
  console.printMessage(msg::kFirstFieldPosition);
  std::size_t position = firstFieldStart(record);
  for (std::size_t field = 0; field < fieldsShown(showSummary); ++field) {
    console.printMessage(kFieldLabels[field]);
    position = writeField(console, record, position, marks);
  }
  console.printMessage(msg::kCrLfCrLf);
}

std::size_t writeField(Console& console, RecordView record, std::size_t position,
                       const MatchMarks* marks) {
  std::size_t onLine = 0;
  bool inMark = false;
  auto setMark = [&](bool on) {
    if (on == inMark) return;
    console.printMessage(on ? msg::kMarkOn : msg::kMarkOff);
    inMark = on;
  };
  while (position < record.length) {
    const std::uint8_t b = record.bytes[position];
    if (b == ',') {
      ++position;
      break;
    }
    // A lead byte with no byte after it in the record would be half a character; it is not shown.
    if (isLeadByte(b) && position + 1 == record.length) {
      ++position;
      break;
    }
    setMark(marks != nullptr && marks->marked(position));
    console.putChar(isFieldStandIn(b) ? kStandIn : b);
    ++position;
    ++onLine;
    std::uint8_t last = b;
    if (isLeadByte(b)) {
      last = record.bytes[position++];
      console.putChar(isFieldStandIn(last) ? kStandIn : last);
      ++onLine;
    }
    if (onLine >= kFieldLineBytes) {
      setMark(false);
      console.printMessage(msg::kContinuationIndent);
      onLine = 0;
    }
    // The record's CR is shown and counted like a byte of the line (also as the second half of a
    // lone lead byte); only its LF follows the wrap.
    if (last == kCR) {
      setMark(false);
      console.putChar(kLF);
      return position;
    }
  }
  // Ended by a comma, or the record ran out without one: a missing field is an empty one.
  setMark(false);
  console.putChar(kCR);
  console.putChar(kLF);
  return position;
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
  static constexpr ScreenCell kAfterMenu = cursorAfter(msg::kBrowseMenu);
  console.moveCursor(ScreenCell{1, 80 - width});
  console.printCountFullWidth(static_cast<std::uint16_t>(place));
  console.printMessage(msg::kPositionSlash);
  console.printCountFullWidth(static_cast<std::uint16_t>(count));
  console.moveCursor(kAfterMenu);
}

void markKeywords(const KeywordList& keywords, RecordView record, KeywordMarker& marker,
                  MatchMarks& marks) {
  setMarkerKeywords(keywords, marker);
  const RecordView shown = throughRecordEnd(record);
  marker.mark(shown.bytes, shown.length, marks);
}

}  // namespace mokuji
