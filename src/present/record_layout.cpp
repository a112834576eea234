// The shared layout: the keyword line rule and the printed record.
#include "present/record_layout.hpp"

#include <cstring>

#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

// A chunk of a field to the sink in one transfer, with its line feeds and beeps as stand-ins.
void sendChunk(TextSink& sink, const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t shown[kFieldLineBytes + 1];  // a chunk holds at most 59 bytes
  if (count > sizeof shown) count = sizeof shown;
  for (std::size_t i = 0; i < count; ++i) shown[i] = isFieldStandIn(bytes[i]) ? kStandIn : bytes[i];
  sink.data(shown, count);
}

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

void writeKeywordLine(TextSink& sink, const KeywordList& keywords) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    const KeywordEntry& entry = keywords.slots[i];
    const std::size_t length = entry.count <= kKeywordBytes ? entry.count : kKeywordBytes;
    // The width counts the keyword about to be written: its bytes, two quotation marks, a space.
    width += length + 3;
    if (width >= kKeywordLineWrap) {
      sink.piece(msg::kContinuationIndent);
      width = length + 3;
    }
    sink.piece(msg::kOpenQuote);
    if (length > 0) sink.data(entry.text, length);
    sink.piece(msg::kCloseQuote);
  }
}

std::size_t printField(TextSink& sink, RecordView record, std::size_t position) {
  // The chunk is the part of the field not yet sent; its byte count is `count`.
  std::size_t chunk = position;
  std::size_t count = 0;
  while (position < record.length) {
    const std::uint8_t b = record.bytes[position];
    if (b == ',' || b == kCR) {
      ++position;
      break;
    }
    if (isLeadByte(b)) {
      // A lead byte without its second half in the record (the record's CR comes next, or nothing
      // does) is not printed: the printer would take the CR as its second half. The field ends.
      if (position + 1 == record.length) {
        ++position;
        break;
      }
      if (record.bytes[position + 1] == kCR) {
        position += 2;
        break;
      }
      position += 2;
      count += 2;
    } else {
      ++position;
      ++count;
    }
    if (count >= kFieldLineBytes) {
      sendChunk(sink, record.bytes + chunk, count);
      sink.piece(msg::kCrLf);
      sink.piece(msg::kIndentSpaces);
      chunk = position;
      count = 0;
    }
  }
  if (count > 0) sendChunk(sink, record.bytes + chunk, count);
  sink.piece(msg::kCrLf);
  return position;
}

void writePrintedRecord(TextSink& sink, const KeywordList& keywords, bool showSummary,
                        RecordView record) {
  const RecordView shown = throughRecordEnd(record);
  sink.piece(msg::kKeywordHeading);
  writeKeywordLine(sink, keywords);
  sink.piece(msg::kCrLf);
  sink.piece(msg::kCrLf);
  std::size_t position = firstFieldStart(shown);
  for (std::size_t field = 0; field < fieldsShown(showSummary); ++field) {
    sink.piece(kFieldLabels[field]);
    position = printField(sink, shown, position);
  }
  sink.piece(msg::kCrLfCrLf);
}

}  // namespace mokuji
