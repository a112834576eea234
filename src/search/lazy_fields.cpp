// Finding a record's fields one at a time.
#include "search/lazy_fields.hpp"

#include <cstring>

#include "text/sjis.hpp"

namespace mokuji {

void LazyFields::reset(const IndexText& text, RecordView record) {
  text_ = &text;
  begin_ = record.bytes;
  const void* cr = record.length == 0 ? nullptr : std::memchr(record.bytes, kCR, record.length);
  end_ = cr != nullptr ? static_cast<const std::uint8_t*>(cr) + 1 : record.bytes + record.length;
  textEnd_ = cr != nullptr ? end_ - 1 : end_;
  found_ = 0;
  const std::uint8_t* p = begin_;
  while (p < textEnd_ && *p < 0x20) ++p;
  // Nothing after the opening control bytes, and no line end either: no field at all.
  next_ = p == end_ ? nullptr : p;
}

bool LazyFields::field(std::size_t i, RecordView& view) {
  while (found_ <= i && next_ != nullptr && found_ < kRecordFields) {
    const std::uint8_t* p = next_;
    const std::uint8_t* comma = text_->findAscii(p, textEnd_, ',');
    fields_[found_++] = RecordView{p, static_cast<std::size_t>(comma - p)};
    next_ = comma < textEnd_ ? comma + 1 : nullptr;
  }
  if (i >= found_) return false;
  view = fields_[i];
  return true;
}

}  // namespace mokuji
