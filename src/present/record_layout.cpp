// The shared layout: the keyword line rule and the printed record.
#include "present/record_layout.hpp"

#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

// A chunk of a field to the sink in one transfer, with its line feeds and beeps as stand-ins.
void sendChunk(TextSink& sink, const std::uint8_t* bytes, std::size_t count) {
  // A chunk ends after the character that reached the line width, whatever its bytes.
  std::uint8_t shown[4 * kFieldLineBytes + 8];
  if (count > sizeof shown) count = sizeof shown;
  for (std::size_t i = 0; i < count; ++i) shown[i] = isFieldStandIn(bytes[i]) ? kStandIn : bytes[i];
  sink.data(shown, count);
}

}  // namespace

void writeKeywordLine(TextSink& sink, const KeywordList& keywords, const IndexText& text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    const KeywordEntry& entry = keywords.slots[i];
    std::size_t length = 0;
    const std::uint8_t* bytes = entry.bytesFor(text, length);
    // The width counts the keyword about to be written: its columns (its Shift-JIS bytes, the
    // twin's for a UTF-8 keyword), two quotation marks, a space.
    const std::size_t columns =
        entry.count <= KeywordEntry::kCapacity ? entry.count : KeywordEntry::kCapacity;
    width += columns + 3;
    if (width >= kKeywordLineWrap) {
      sink.piece(msg::kContinuationIndent);
      width = columns + 3;
    }
    sink.piece(msg::kOpenQuote);
    if (length > 0) sink.data(bytes, length);
    sink.piece(msg::kCloseQuote);
  }
}

void printField(TextSink& sink, const IndexText& text, const RecordFields& record, std::size_t i) {
  const RecordView field = record.wholeCharacters(i);
  const std::uint8_t* const end = field.bytes + field.length;
  // The chunk is the part of the field not yet sent; `columns` counts its width.
  const std::uint8_t* chunk = field.bytes;
  std::size_t columns = 0;
  for (const std::uint8_t* p = field.bytes; p < end;) {
    const std::size_t length = text.characterLength(p, end);
    columns += text.columns(p, length);
    p += length;
    if (columns >= kFieldLineBytes) {
      sendChunk(sink, chunk, static_cast<std::size_t>(p - chunk));
      sink.piece(msg::kCrLf);
      sink.piece(msg::kIndentSpaces);
      chunk = p;
      columns = 0;
    }
  }
  if (chunk < end) sendChunk(sink, chunk, static_cast<std::size_t>(end - chunk));
  sink.piece(msg::kCrLf);
}

void writePrintedRecord(TextSink& sink, const IndexText& text, const KeywordList& keywords,
                        bool showSummary, const RecordFields& record) {
  sink.piece(msg::kKeywordHeading);
  writeKeywordLine(sink, keywords, text);
  sink.piece(msg::kCrLf);
  sink.piece(msg::kCrLf);
  writePrintedFields(sink, text, showSummary, record);
  sink.piece(msg::kCrLfCrLf);
}

void writePrintedFields(TextSink& sink, const IndexText& text, bool showSummary,
                        const RecordFields& record) {
  for (std::size_t field = 0; field < fieldsShown(showSummary); ++field) {
    sink.piece(kFieldLabels[field]);
    printField(sink, text, record, field);
  }
}

}  // namespace mokuji
