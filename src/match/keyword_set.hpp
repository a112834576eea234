// Several keywords that must all match one record, each in its own mode, tested in one pass: the
// keyword whose candidates are rarest leads, and only the records it accepts are tried with the
// others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/matcher.hpp"
#include "match/record_filter.hpp"

namespace mokuji {

inline constexpr std::size_t kMaxSetKeywords = 6;

class KeywordSet final : public RecordFilter {
 public:
  // The matchers are prepared by the caller and outlive the set; at most kMaxSetKeywords.
  void add(const Matcher& matcher) {
    if (count_ < kMaxSetKeywords) matchers_[count_++] = &matcher;
  }
  std::size_t size() const { return count_; }

  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin,
                                         const std::uint8_t* end) const override;

 private:
  // Picks the keyword that accepts the fewest records of the first run it is given.
  void chooseLead(const std::uint8_t* begin, const std::uint8_t* end) const;

  const Matcher* matchers_[kMaxSetKeywords] = {};
  std::size_t count_ = 0;
  mutable std::size_t lead_ = 0;
  mutable bool leadChosen_ = false;
};

}  // namespace mokuji
