// The first bytes of the characters that can begin a match.
#include "match/span_match.hpp"

#include "match/fold.hpp"

namespace mokuji {

void SpanMatcher::prepare(const std::uint8_t* k, std::size_t n, MatchMode mode) {
  k_ = k;
  n_ = n;
  mode_ = mode;
  starts_.reset();
  if (n == 0) return;
  if (mode == MatchMode::Exact) {
    starts_.set(k[0]);
    return;
  }
  // A match's first character folds to a unit that begins with K's first byte. A code from
  // kFoldIdentityFrom up folds to itself, so only its lead byte has to equal that byte.
  const auto firstByte = [](PackedUnit unit) {
    return static_cast<std::uint8_t>(isTwoByteUnit(unit) ? unit >> 8 : unit);
  };
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint8_t pair[2] = {static_cast<std::uint8_t>(b), 0};
    // The byte alone: a one-byte character, or a lead byte with nothing after it.
    if (firstByte(foldPacked(pair, 1).unit) == k[0]) starts_.set(b);
    if (!isLeadByte(static_cast<std::uint8_t>(b))) continue;
    if ((b << 8) >= kFoldIdentityFrom) {
      if (b == k[0]) starts_.set(b);
      continue;
    }
    for (unsigned t = 0; t < 256 && !starts_[b]; ++t) {
      const std::uint8_t code[2] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(t)};
      if (firstByte(foldPacked(code, 2).unit) == k[0]) starts_.set(b);
    }
  }
}

}  // namespace mokuji
