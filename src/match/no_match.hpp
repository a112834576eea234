// A keyword that no record holds: a keyword with a character Shift-JIS cannot hold, searched for in
// a Shift-JIS file.
#pragma once

#include "match/keyword_matcher.hpp"

namespace mokuji {

class NoMatch final : public KeywordMatcher {
 public:
  const std::uint8_t* findMatchingRecord(const std::uint8_t*, const std::uint8_t*,
                                         std::uint8_t) const override {
    return nullptr;
  }
  bool matchRecord(const std::uint8_t*, std::size_t) const override { return false; }
};

}  // namespace mokuji
