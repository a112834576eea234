// STUB: to be replaced by keyword preparation and the matchers.
#include "match/matcher.hpp"

#include <cstring>

namespace mokuji {

bool Matcher::prepareKeyword(LineInput& keywordLine, MatchMode mode) {
  mode_ = mode;
  keyword_ = keywordLine.text;
  keywordLength_ = keywordLine.count;
  return keywordLength_ > 0;
}

bool Matcher::matchRecord(const std::uint8_t*, std::size_t) const { return false; }

const std::uint8_t* Matcher::findMatchingRecord(const std::uint8_t* begin,
                                                const std::uint8_t* end) const {
  while (begin < end) {
    const auto* cr = static_cast<const std::uint8_t*>(std::memchr(begin, 0x0D, end - begin));
    if (cr == nullptr) return nullptr;
    if (matchRecord(begin, cr + 1 - begin)) return begin;
    begin = cr + 1;
  }
  return nullptr;
}

}  // namespace mokuji
