// The record screen: ED, the keyword line from row 2, the labelled fields from row 6, each field
// wrapped at 58 bytes with the ContinuationIndent. The screen is neither paged nor clipped.
//
// Fixed pieces are messages; keyword and record bytes are counted data, so a dollar sign in them is
// an ordinary byte.
#include "present/record_screen.hpp"

#include <cstring>

namespace mokuji {

namespace {

// One destination for the keyword line: its pieces as messages on the screen or printer pieces on
// paper, its keyword bytes in one counted transfer to the matching handle.
class KeywordSink {
 public:
  KeywordSink(Console& console, Output output) : console_(console), output_(output) {}

  bool piece(std::string_view message) {
    if (output_ == Output::Printer) return console_.printToPrinter(message);
    console_.printMessage(message);
    return true;
  }
  bool bytes(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return true;
    return console_.writeBytes(output_ == Output::Printer ? kPrinterHandle : kConsoleHandle, bytes,
                               count);
  }

 private:
  Console& console_;
  Output output_;
};

}  // namespace

RecordView throughRecordEnd(RecordView record) {
  if (record.length == 0) return record;
  const void* cr = std::memchr(record.bytes, kCR, record.length);
  if (cr == nullptr) return record;
  record.length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - record.bytes) + 1;
  return record;
}

std::size_t firstFieldStart(RecordView record) {
  std::size_t position = 0;
  while (position < record.length && record.bytes[position] < 0x20) ++position;
  return position;
}

bool writeKeywordLine(Console& console, const KeywordList& keywords, Output output) {
  KeywordSink sink(console, output);
  bool written = true;
  std::size_t width = 0;
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    const KeywordEntry& entry = keywords.slots[i];
    const std::size_t length = entry.count <= kKeywordBytes ? entry.count : kKeywordBytes;
    // The width counts the keyword about to be written: its bytes, two quotation marks, a space.
    width += length + 3;
    if (width >= kKeywordLineWrap) {
      written = sink.piece(msg::kContinuationIndent) && written;
      width = length + 3;
    }
    written = sink.piece(msg::kOpenQuote) && written;
    written = sink.bytes(entry.text, length) && written;
    written = sink.piece(msg::kCloseQuote) && written;
  }
  return written;
}

void showRecord(Console& console, const KeywordList& keywords, bool showSummary,
                RecordView record) {
  record = throughRecordEnd(record);
  console.printMessage(msg::kClearScreen);
  console.printMessage(msg::kScreenKeywordHeading);
  writeKeywordLine(console, keywords, Output::Screen);
  console.printMessage(msg::kFirstFieldPosition);
  std::size_t position = firstFieldStart(record);
  for (std::size_t field = 0; field < fieldsShown(showSummary); ++field) {
    console.printMessage(kFieldLabels[field]);
    position = writeField(console, record, position);
  }
  console.printMessage(msg::kCrLfCrLf);
}

std::size_t writeField(Console& console, RecordView record, std::size_t position) {
  std::size_t onLine = 0;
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
    console.putChar(b);
    ++position;
    ++onLine;
    std::uint8_t last = b;
    if (isLeadByte(b)) {
      last = record.bytes[position++];
      console.putChar(last);
      ++onLine;
    }
    if (onLine >= kFieldLineBytes) {
      console.printMessage(msg::kContinuationIndent);
      onLine = 0;
    }
    // The record's CR is shown and counted like a byte of the line (also as the second half of a
    // lone lead byte); only its LF follows the wrap.
    if (last == kCR) {
      console.putChar(kLF);
      return position;
    }
  }
  // Ended by a comma, or the record ran out without one: a missing field is an empty one.
  console.putChar(kCR);
  console.putChar(kLF);
  return position;
}

}  // namespace mokuji
