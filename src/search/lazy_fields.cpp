// Finding a record's fields one at a time.
#include "search/lazy_fields.hpp"

#include <cassert>
#include <cstring>

#include "text/sjis.hpp"

namespace mokuji {

void LazyFields::reset(const IndexText& text, RecordView record, std::uint8_t lineEnd) {
  // An empty record skips memchr, as its pointer may be null. Without a line end the record runs
  // to its last byte.
  const void* cr = record.length == 0 ? nullptr : std::memchr(record.bytes, lineEnd, record.length);
  begin(text, record.bytes,
        cr != nullptr ? static_cast<const std::uint8_t*>(cr) + 1 : record.bytes + record.length,
        cr != nullptr);
}

void LazyFields::resetWhole(const IndexText& text, RecordView record, std::uint8_t lineEnd) {
  assert(record.length > 0 && record.bytes[record.length - 1] == lineEnd);
  (void)lineEnd;
  begin(text, record.bytes, record.bytes + record.length, true);
}

void LazyFields::begin(const IndexText& text, const std::uint8_t* bytes, const std::uint8_t* end,
                       bool lineEnd) {
  text_ = &text;
  begin_ = bytes;
  end_ = end;
  // Fields are cut before textEnd_, so the line end is never part of one.
  textEnd_ = lineEnd ? end_ - 1 : end_;
  found_ = 0;
  const std::uint8_t* p = begin_;
  while (p < textEnd_ && *p < 0x20) ++p;
  // Nothing after the opening control bytes, and no line end either: no field at all.
  next_ = p == end_ ? nullptr : p;
}

bool LazyFields::field(std::size_t i, RecordView& view) {
  // Fields must be found in order, since each starts after the previous comma. Those found stay in
  // fields_, so asking for field 2 after field 6 searches nothing.
  while (found_ <= i && next_ != nullptr && found_ < kRecordFields) {
    const std::uint8_t* p = next_;
    const std::uint8_t* comma = text_->findAscii(p, textEnd_, ',');
    fields_[found_++] = RecordView{p, static_cast<std::size_t>(comma - p)};
    // A comma right before the line end leaves next_ at textEnd_, not null, which gives one more,
    // empty field.
    next_ = comma < textEnd_ ? comma + 1 : nullptr;
  }
  if (i >= found_) return false;
  view = fields_[i];
  return true;
}

}  // namespace mokuji
