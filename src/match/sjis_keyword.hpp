// A keyword for a Shift-JIS index as a KeywordMatcher: the Matcher of matcher.hpp, for records
// that end in CR as the Matcher knows them, and for those of a file whose records end in LF.
//
// The Matcher's search over a run of records finds its records by their CRs. A run of LF records
// is searched whole with matchRecord instead, which looks only for the keyword (that never holds
// a line end, so no match spans two records): most runs hold no hit and cost that one search, the
// same as a run of CR records. Where there is one, pieces of the run, then the records of the
// piece that holds it, are asked in turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/keyword_matcher.hpp"
#include "match/matcher.hpp"

namespace mokuji {

class SjisKeywordMatcher final : public KeywordMatcher {
 public:
  // As Matcher::prepareKeyword.
  [[nodiscard]] bool prepareKeyword(LineInput& keywordLine, MatchMode mode) {
    tunedForLf_ = false;
    return matcher_.prepareKeyword(keywordLine, mode);
  }
  const Matcher& matcher() const { return matcher_; }

  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin, const std::uint8_t* end,
                                         std::uint8_t lineEnd) const override;
  [[nodiscard]] bool matchRecord(const std::uint8_t* record, std::size_t length) const override {
    return matcher_.matchRecord(record, length);
  }

 private:
  const std::uint8_t* findInLfRecords(const std::uint8_t* begin, const std::uint8_t* end) const;

  Matcher matcher_;
  mutable bool tunedForLf_ = false;
};

}  // namespace mokuji
