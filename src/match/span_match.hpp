// A keyword's match confined to one span of a record (a field): the match must lie wholly inside
// it. The rules of the attempt are those of the whole record's search; only where the text ends
// differs, so a match inside a field is also a match of the record.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/keyword_attempt.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// How many bytes from p (a character start before limit) a match of the WorkingKeyword k (n > 0
// bytes) covers when it must end at or before limit; 0 when there is none. Reads nothing at or
// after limit.
inline std::size_t matchedLengthBefore(const std::uint8_t* k, std::size_t n, MatchMode mode,
                                       const std::uint8_t* p, const std::uint8_t* limit) {
  if (mode == MatchMode::Exact) {
    // The whole record's rule wants a byte after the match (its CR); here the limit is that byte.
    if (static_cast<std::size_t>(limit - p) < n) return 0;
    return std::memcmp(p, k, n) == 0 ? n : 0;
  }
  return matchedLength(k, n, mode, p, limit);
}

// One WorkingKeyword's matches inside spans, at every character start. A field is short, so the
// matcher's vector search would spend more on starting than on searching; instead, which
// characters fold to K's first unit is known, and only at those is an attempt made.
class SpanMatcher {
 public:
  // K is kept by address and must outlive the matcher; n > 0.
  void prepare(const std::uint8_t* k, std::size_t n, MatchMode mode);

  // As matchedLengthBefore, from p (a character start before limit).
  std::size_t lengthAt(const std::uint8_t* p, const std::uint8_t* limit) const {
    if (!mayStart(p, limit)) return 0;
    return matchedLengthBefore(k_, n_, mode_, p, limit);
  }

  // Whether a match lies wholly inside [begin, end), begin being a character start.
  bool within(const std::uint8_t* begin, const std::uint8_t* end) const {
    for (const std::uint8_t* p = begin; p < end; p += isLeadByte(*p) && end - p >= 2 ? 2 : 1) {
      if (mayStart(p, end) && matchedLengthBefore(k_, n_, mode_, p, end) != 0) return true;
    }
    return false;
  }

 private:
  // Whether the character at p (before end) begins as K does: its unit is K's first.
  bool mayStart(const std::uint8_t* p, const std::uint8_t* end) const {
    const std::uint8_t b = p[0];
    if (!isLeadByte(b) || end - p < 2) return oneByte_[b];
    if (b < kLowLeadEnd) return lowCodes_[b - kLowLeadBegin][p[1]];
    // Every code with a higher lead byte folds to itself.
    return n_ >= 2 && b == k_[0] && p[1] == k_[1];
  }

  // The lead bytes whose codes may fold to something else (0x80 to 0x85).
  static constexpr std::uint8_t kLowLeadBegin = 0x80;
  static constexpr std::uint8_t kLowLeadEnd = 0x86;

  const std::uint8_t* k_ = nullptr;
  std::size_t n_ = 0;
  MatchMode mode_ = MatchMode::Folded;
  // For a one-byte character (or a lead byte with nothing after it), and for each two-byte code
  // with a low lead byte: whether it begins as K does.
  std::bitset<256> oneByte_;
  std::bitset<256> lowCodes_[kLowLeadEnd - kLowLeadBegin];
};

}  // namespace mokuji
