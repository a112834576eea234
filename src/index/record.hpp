// A record split into its fields: the one walk that every reader of fields uses (the record
// screen, the printed layout, every batch format, field-restricted matching).
//
// A record runs from the byte after the previous line end (or the start of the file) through its
// own line end, or through the last byte read when that did not reach it. Field 1 begins after
// the control bytes at the record's start (the line feed that ended the line before); fields are
// separated by commas found at character starts; the ninth field ends at the next comma or at the
// line end, and anything after it belongs to no field. A field never holds the record's line end
// or a separating comma.
//
// Where the screen and the paper differ is the writer's business, not the splitter's: a field
// that ends in a lead byte whose second half would be the line end (or is missing) keeps that lead
// byte as its last byte, and says so (loneLead); the screen shows it with the line end as its
// second half, the paper leaves it out, the batch formats show it as the stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/index_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {

inline constexpr std::size_t kRecordFields = 9;
inline constexpr std::size_t kSummaryFieldIndex = 8;

// Bytes of a record as read: only those that were actually read.
struct RecordView {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

enum class FieldEnd : std::uint8_t {
  Comma,    // a comma follows
  LineEnd,  // the record's line end follows
  Cut,      // the bytes read ended first (no line end in them)
};

struct Field {
  std::size_t begin = 0;  // positions in the record's bytes: [begin, end)
  std::size_t end = 0;
  FieldEnd endsWith = FieldEnd::Cut;
  // The field's last byte starts a character whose other bytes are the line end or missing.
  bool loneLead = false;

  std::size_t length() const { return end - begin; }
};

struct RecordFields {
  // The character rules the record was split by (splitRecord's text; Shift-JIS when unset).
  const IndexText* text = nullptr;
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;  // through the line end, or every byte read when there is none
  Field fields[kRecordFields];
  std::size_t count = 0;  // fields present, 0 to kRecordFields
  // The record's line as it stands in the file: without the line feed that ended the line before
  // and without its own line end.
  std::size_t lineBegin = 0;
  std::size_t lineEnd = 0;

  bool has(std::size_t i) const { return i < count; }
  // The field's bytes; a missing field is empty.
  RecordView field(std::size_t i) const {
    if (i >= count) return RecordView{bytes + length, 0};
    return RecordView{bytes + fields[i].begin, fields[i].length()};
  }
  // The field's bytes without a lone lead byte at its end.
  RecordView wholeCharacters(std::size_t i) const {
    RecordView view = field(i);
    if (i < count && fields[i].loneLead) --view.length;
    return view;
  }
  RecordView line() const { return RecordView{bytes + lineBegin, lineEnd - lineBegin}; }
  bool hasSummary() const { return count == kRecordFields; }
  const IndexText& indexText() const { return text != nullptr ? *text : shiftJisText(); }
};

// Splits the record. The record ends at its first `lineEnd` byte, or at the end of the bytes.
RecordFields splitRecord(const IndexText& text, RecordView record, std::uint8_t lineEnd = kCR);

// The record's line (RecordFields::line) without the split, for a writer of the line alone.
RecordView recordLine(RecordView record, std::uint8_t lineEnd = kCR);

}  // namespace mokuji
