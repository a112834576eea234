// Which first bytes may begin a match.
#include "match/utf8_span.hpp"

#include "match/utf8_forms.hpp"

namespace mokuji {

void Utf8SpanMatcher::prepare(const std::uint8_t* k, std::size_t n, MatchMode mode) {
  k_ = k;
  n_ = n;
  mode_ = mode;
  first_.reset();
  if (n == 0) return;
  forEachStart(k, n, 0, mode, [&](char32_t c, std::size_t) {
    std::uint8_t bytes[4];
    (void)encodeUtf8(c, bytes);
    first_[bytes[0]] = true;
  });
}

}  // namespace mokuji
