// The field splitter: one walk over the record's bytes that finds its line end and the commas
// before it together, blocks of bytes at a time.
#include "index/record.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mokuji {

namespace {

// The bytes of [from, bound) that are a comma or the line end, in order, found 64 bytes at a
// time, the last of them 16 at a time (the very last 16 loaded again from their end, where the
// record holds that many); reads nothing outside [floor, bound).
class SeparatorWalk {
 public:
  SeparatorWalk(const std::uint8_t* floor, const std::uint8_t* from, const std::uint8_t* bound,
                std::uint8_t lineEnd)
      : next_(from), floor_(floor), bound_(bound), lineEnd_(lineEnd) {}

  // The next separator, or nullptr after the last.
  const std::uint8_t* next() {
    while (mask_ == 0) {
      if (next_ >= bound_) return nullptr;
      block_ = next_;
      const auto left = static_cast<std::size_t>(bound_ - next_);
      if (left >= kBlock) {
        mask_ = chunk(next_) | chunk(next_ + 16) << 16 | chunk(next_ + 32) << 32 |
                chunk(next_ + 48) << 48;
        next_ += kBlock;
      } else if (left >= kChunk) {
        mask_ = chunk(next_);
        next_ += kChunk;
      } else if (bound_ - floor_ >= static_cast<std::ptrdiff_t>(kChunk)) {
        // The bytes before next_ in the chunk are done: their bits are dropped.
        block_ = bound_ - kChunk;
        mask_ = chunk(block_) >> (kChunk - left) << (kChunk - left);
        next_ = bound_;
      } else {
        for (std::size_t i = 0; i < left; ++i) {
          if (next_[i] == ',' || next_[i] == lineEnd_) mask_ |= std::uint64_t{1} << i;
        }
        next_ = bound_;
      }
    }
    const int at = std::countr_zero(mask_);
    mask_ &= mask_ - 1;
    return block_ + at;
  }

 private:
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kChunk = 16;

  // Bit i set where chunk[i] is a separator, for 16 bytes.
  std::uint64_t chunk(const std::uint8_t* bytes) const {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i found =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(lineEnd_))));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kChunk; ++i) {
      if (bytes[i] == ',' || bytes[i] == lineEnd_) mask |= std::uint64_t{1} << i;
    }
    return mask;
#endif
  }

  const std::uint8_t* next_;  // the first byte not yet in a mask
  const std::uint8_t* floor_;
  const std::uint8_t* bound_;
  const std::uint8_t* block_ = nullptr;  // where mask_'s bit 0 stands
  std::uint64_t mask_ = 0;               // the separators of the block not yet handed out
  std::uint8_t lineEnd_;
};

// Whether the comma at `at` starts a character of the text that starts a character at p. In
// Shift-JIS no byte below 0x40 is a trail byte of a real character, but the walk pairs a lead
// byte with whatever follows it: the comma counts only where the lead bytes before it pair off.
// In UTF-8 an ASCII byte is never part of a longer character.
bool commaStarts(IndexEncoding encoding, const std::uint8_t* p, const std::uint8_t* at) {
  if (encoding != IndexEncoding::ShiftJis) return true;
  const std::uint8_t* q = at;
  while (q > p && isLeadByte(q[-1])) --q;
  return ((at - q) & 1) == 0;
}

}  // namespace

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
  const std::uint8_t* const bound = begin + record.length;
  const IndexEncoding encoding = text.encoding();

  // Field 1 begins after the control bytes at the start; the line end, a control byte itself,
  // stops them.
  const std::uint8_t* p = begin;
  while (p < bound && *p < 0x20 && *p != lineEnd) ++p;

  // The line end is found as a byte: in well-formed text no character holds it. The commas
  // before it that start characters end the fields, the ninth at the first after its start;
  // the bytes after that belong to no field.
  SeparatorWalk walk(begin, p, bound, lineEnd);
  const std::uint8_t* textEnd = bound;
  bool ended = false;
  const std::uint8_t* fieldBegin = p;
  for (const std::uint8_t* s = walk.next(); s != nullptr; s = walk.next()) {
    if (*s == lineEnd) {
      textEnd = s;
      ended = true;
      break;
    }
    if (split.count == kRecordFields || !commaStarts(encoding, fieldBegin, s)) continue;
    Field& field = split.fields[split.count++];
    field.begin = static_cast<std::size_t>(fieldBegin - begin);
    field.end = static_cast<std::size_t>(s - begin);
    field.endsWith = FieldEnd::Comma;
    fieldBegin = s + 1;
  }
  split.length = static_cast<std::size_t>(textEnd - begin) + (ended ? 1 : 0);

  split.lineBegin = record.length > 0 && begin[0] == kLF && lineEnd != kLF ? 1 : 0;
  if (begin + split.lineBegin > textEnd)
    split.lineBegin = static_cast<std::size_t>(textEnd - begin);
  split.lineEnd = static_cast<std::size_t>(textEnd - begin);

  // Nothing after the opening control bytes, or the ninth field ended at a comma.
  if (p == begin + split.length || split.count == kRecordFields) return split;

  // The last field: it runs to the line end. A lead byte just before the line end would take
  // the line end as its second half; it stays in the field as a lone lead byte.
  Field& field = split.fields[split.count++];
  field.begin = static_cast<std::size_t>(fieldBegin - begin);
  field.end = static_cast<std::size_t>(textEnd - begin);
  field.endsWith = ended ? FieldEnd::LineEnd : FieldEnd::Cut;
  if (textEnd > fieldBegin) {
    const std::uint8_t* last = text.lastCharacter(fieldBegin, textEnd);
    const std::size_t length = text.characterLength(last, textEnd);
    field.loneLead = text.isPartial(last, length);
  }
  return split;
}

}  // namespace mokuji
