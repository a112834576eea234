// A UTF-8 keyword's match confined to one span of a record (a field), by the rules of its
// Shift-JIS twin: the counterpart of span_match.hpp for a UTF-8 index. Only at the characters
// whose first byte may begin a character that begins as K does is an attempt made.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "match/utf8_keyword.hpp"

namespace mokuji {

class Utf8SpanMatcher {
 public:
  // K (a WorkingKeyword of prepareUtf8Keyword) is kept by address and must outlive the matcher;
  // n > 0.
  void prepare(const std::uint8_t* k, std::size_t n, MatchMode mode);

  // Whether a match lies wholly inside [begin, end), begin being a character start.
  bool within(const std::uint8_t* begin, const std::uint8_t* end) const {
    for (const std::uint8_t* p = begin; p < end;) {
      if (first_[*p] && utf8MatchedLengthBefore(k_, n_, mode_, p, end) != 0) return true;
      p += *p < 0x80 ? 1 : decodeUtf8(p, end).length;
    }
    return false;
  }

 private:
  const std::uint8_t* k_ = nullptr;
  std::size_t n_ = 0;
  MatchMode mode_ = MatchMode::Folded;
  std::bitset<256> first_;  // the first bytes of the characters that begin as K does
};

}  // namespace mokuji
