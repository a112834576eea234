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

constexpr std::size_t kChunk = 16;

// Bit i set where bytes[i] is a comma or the line end, for 16 bytes.
std::uint64_t chunkSeparators(const std::uint8_t* bytes, std::uint8_t lineEnd) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(lineEnd))));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
#else
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kChunk; ++i) {
    if (bytes[i] == ',' || bytes[i] == lineEnd) mask |= std::uint64_t{1} << i;
  }
  return mask;
#endif
}

// The separators (commas and line ends) of the next bytes from `next` on, before bound: 64 at a
// time, the last of them 16 at a time (the very last 16 loaded again from their end, where the
// record holds that many); reads nothing outside [floor, bound). Bit i of the mask stands for
// at[i]; next moves past the bytes looked at.
std::uint64_t separators(const std::uint8_t* floor, const std::uint8_t*& next,
                         const std::uint8_t* bound, std::uint8_t lineEnd, const std::uint8_t*& at) {
  constexpr std::size_t kBlock = 64;
  at = next;
  const auto left = static_cast<std::size_t>(bound - next);
  if (left >= kBlock) {
    next += kBlock;
    return chunkSeparators(at, lineEnd) | chunkSeparators(at + 16, lineEnd) << 16 |
           chunkSeparators(at + 32, lineEnd) << 32 | chunkSeparators(at + 48, lineEnd) << 48;
  }
  if (left >= kChunk) {
    next += kChunk;
    return chunkSeparators(at, lineEnd);
  }
  next = bound;
  if (bound - floor >= static_cast<std::ptrdiff_t>(kChunk)) {
    // The bytes before the ones left are done: their bits are dropped.
    at = bound - kChunk;
    return chunkSeparators(at, lineEnd) >> (kChunk - left) << (kChunk - left);
  }
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < left; ++i) {
    if (at[i] == ',' || at[i] == lineEnd) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Whether the comma at `at` starts a character of the text that starts a character at p. In
// Shift-JIS no byte below 0x40 is a trail byte of a real character, but the walk pairs a lead
// byte with whatever follows it: the comma counts only where the lead bytes before it pair off.
// In UTF-8 an ASCII byte is never part of a longer character.
bool commaStarts(IndexEncoding encoding, const std::uint8_t* p, const std::uint8_t* at) {
  if (encoding != IndexEncoding::ShiftJis || at == p || !isLeadByte(at[-1])) return true;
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
  const std::uint8_t* textEnd = bound;
  bool ended = false;
  const std::uint8_t* fieldBegin = p;
  std::size_t count = 0;
  for (const std::uint8_t* next = p; !ended && next < bound;) {
    const std::uint8_t* at = nullptr;
    for (std::uint64_t mask = separators(begin, next, bound, lineEnd, at); mask != 0;
         mask &= mask - 1) {
      const std::uint8_t* const s = at + std::countr_zero(mask);
      if (*s == lineEnd) {
        textEnd = s;
        ended = true;
        break;
      }
      if (count == kRecordFields || !commaStarts(encoding, fieldBegin, s)) continue;
      Field& field = split.fields[count++];
      field.begin = static_cast<std::size_t>(fieldBegin - begin);
      field.end = static_cast<std::size_t>(s - begin);
      field.endsWith = FieldEnd::Comma;
      fieldBegin = s + 1;
    }
  }
  split.count = count;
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
