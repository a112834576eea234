// Several keywords that must all match one record, each in its own mode, tested in one pass: the
// keyword whose candidates are rarest leads, and only the records it accepts are tried with the
// others. The keywords are those of one index encoding (KeywordMatcher), and the records end in
// the line end the set is told (CR unless told otherwise).
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/keyword_matcher.hpp"
#include "match/record_filter.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

class KeywordSet final : public RecordFilter {
 public:
  // The matchers are prepared by the caller and outlive the set; at most kMaxKeywords.
  void add(const KeywordMatcher& matcher) {
    if (count_ < kMaxKeywords) matchers_[count_++] = &matcher;
  }
  std::size_t size() const { return count_; }
  // The byte that ends every record of the runs searched: CR, or LF.
  void setLineEnd(std::uint8_t lineEnd) { lineEnd_ = lineEnd; }

  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin,
                                         const std::uint8_t* end) const override;

 private:
  // Picks the keyword that accepts the fewest records of the first run it is given.
  void chooseLead(const std::uint8_t* begin, const std::uint8_t* end) const;

  const KeywordMatcher* matchers_[kMaxKeywords] = {};
  std::size_t count_ = 0;
  std::uint8_t lineEnd_ = kCR;
  mutable std::size_t lead_ = 0;
  mutable bool leadChosen_ = false;
};

}  // namespace mokuji
