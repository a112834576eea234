// The field splitter.
#include "index/record.hpp"

#include <cstring>

namespace mokuji {

RecordView recordLine(RecordView record, std::uint8_t lineEnd) {
  const void* found =
      record.length == 0 ? nullptr : std::memchr(record.bytes, lineEnd, record.length);
  const std::size_t textEnd =
      found != nullptr
          ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - record.bytes)
          : record.length;
  std::size_t begin = record.length > 0 && record.bytes[0] == kLF && lineEnd != kLF ? 1 : 0;
  if (begin > textEnd) begin = textEnd;
  return RecordView{record.bytes + begin, textEnd - begin};
}

RecordFields splitRecord(const IndexText& text, RecordView record, std::uint8_t lineEnd) {
  RecordFields split;
  split.text = &text;
  split.bytes = record.bytes;
  const std::uint8_t* const begin = record.bytes;
  // The line end is found as a byte: in well-formed text no character holds it.
  const void* found = record.length == 0 ? nullptr : std::memchr(begin, lineEnd, record.length);
  const bool ended = found != nullptr;
  split.length = ended
                     ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - begin) + 1
                     : record.length;
  const std::uint8_t* const end = begin + split.length;
  const std::uint8_t* const textEnd = ended ? end - 1 : end;

  const RecordView line = recordLine(record, lineEnd);
  split.lineBegin = static_cast<std::size_t>(line.bytes - begin);
  split.lineEnd = split.lineBegin + line.length;

  const std::uint8_t* p = begin;
  while (p < textEnd && *p < 0x20) ++p;
  if (p == end) return split;  // nothing after the opening control bytes: no field at all

  while (split.count < kRecordFields) {
    Field& field = split.fields[split.count++];
    field.begin = static_cast<std::size_t>(p - begin);
    const std::uint8_t* comma = text.findAscii(p, textEnd, ',');
    if (comma < textEnd) {
      field.end = static_cast<std::size_t>(comma - begin);
      field.endsWith = FieldEnd::Comma;
      p = comma + 1;
      continue;
    }
    // The last field: it runs to the line end. A lead byte just before the line end would take
    // the line end as its second half; it stays in the field as a lone lead byte.
    field.end = static_cast<std::size_t>(textEnd - begin);
    field.endsWith = ended ? FieldEnd::LineEnd : FieldEnd::Cut;
    if (textEnd > p) {
      const std::uint8_t* last = text.lastCharacter(p, textEnd);
      const std::size_t length = text.characterLength(last, textEnd);
      field.loneLead = text.isPartial(last, length);
    }
    break;
  }
  return split;
}

}  // namespace mokuji
