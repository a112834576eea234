// A record's fields found only as far as they are asked for: a field keyword looks at one field
// of a candidate record, and a page range at the sixth or seventh field of every record, so the
// fields after it (the summary most of all) need not be walked.
//
// The rule is the splitter's (index/record.hpp), step for step: the record ends at its first line
// end, field 1 begins after the control bytes at its start, fields are cut at commas found at
// character starts by the index text's findAscii, and the ninth ends at the next comma or the line
// end. field(i) gives the bytes RecordFields::field(i) gives, a lone lead byte at the end of the
// last field included; the tests hold the two to the same answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/record.hpp"
#include "text/index_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {

class LazyFields {
 public:
  // A record as splitRecord takes it (with `lineEnd` as the line end). Finds nothing yet but the
  // end.
  void reset(const IndexText& text, RecordView record, std::uint8_t lineEnd = kCR);
  // The same for a record whose last byte is its line end, no other byte of it being one (as the
  // scan's runs hold them): its end is not looked for.
  void resetWhole(const IndexText& text, RecordView record, std::uint8_t lineEnd = kCR);

  // The record's bytes through its line end (or all of them when it has none).
  std::size_t length() const { return static_cast<std::size_t>(end_ - begin_); }

  // Whether the record has field i (from 0), and its bytes when it has.
  bool field(std::size_t i, RecordView& view);

 private:
  void begin(const IndexText& text, const std::uint8_t* bytes, const std::uint8_t* end,
             bool lineEnd);

  const IndexText* text_ = nullptr;
  const std::uint8_t* begin_ = nullptr;
  const std::uint8_t* end_ = nullptr;      // after the line end
  const std::uint8_t* textEnd_ = nullptr;  // at the line end
  // Where the next field to be found begins; nullptr when there is none.
  const std::uint8_t* next_ = nullptr;
  std::size_t found_ = 0;
  RecordView fields_[kRecordFields];
};

}  // namespace mokuji
