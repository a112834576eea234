// Which characters begin as the keyword does.
#include "match/span_match.hpp"

#include "match/fold.hpp"

namespace mokuji {

// The tables cover lead bytes 0x80 to 0x85 only, and mayStart compares higher codes with K as they
// stand; if folding changed such a code, its matches would be missed.
static_assert(kFoldIdentityFrom == 0x8600,
              "the low lead bytes end where folding to oneself begins");

// Resets the tables before the early return, so a matcher prepared again keeps nothing of its
// former keyword, and an empty one starts nowhere.
void SpanMatcher::prepare(const std::uint8_t* k, std::size_t n, MatchMode mode) {
  k_ = k;
  n_ = n;
  mode_ = mode;
  oneByte_.reset();
  for (std::bitset<256>& codes : lowCodes_) codes.reset();
  if (n == 0) return;
  // Whether a character whose unit (in exact mode: whose bytes) is `unit` begins as K does.
  const auto begins = [&](PackedUnit unit) {
    // The length test comes first because a one-byte K has no k[1] to read.
    if (isTwoByteUnit(unit)) return n >= 2 && k[0] == (unit >> 8) && k[1] == (unit & 0xFF);
    return k[0] == unit;
  };
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint8_t alone[1] = {static_cast<std::uint8_t>(b)};
    // Lead bytes get an entry too, which mayStart uses when such a byte is the last of a span.
    oneByte_[b] =
        begins(mode == MatchMode::Exact ? PackedUnit{alone[0]} : foldPacked(alone, 1).unit);
  }
  for (unsigned lead = kLowLeadBegin; lead < kLowLeadEnd; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const std::uint8_t code[2] = {static_cast<std::uint8_t>(lead),
                                    static_cast<std::uint8_t>(trail)};
      const PackedUnit unit = mode == MatchMode::Exact ? static_cast<PackedUnit>(lead << 8 | trail)
                                                       : foldPacked(code, 2).unit;
      lowCodes_[lead - kLowLeadBegin][trail] = begins(unit);
    }
  }
}

}  // namespace mokuji
