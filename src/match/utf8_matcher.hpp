// The matcher of a keyword for a UTF-8 index: does a record contain the keyword, by the rules of
// its Shift-JIS twin (utf8_keyword.hpp)?
//
// The candidate filter (utf8_candidates.hpp) names the lanes where a form of the anchor character
// may end, with a form of the character after it; at each the anchor's forms are compared whole,
// the byte before the form must be one that can end the character before the anchor's, and then
// the one attempt that may pass through it is made by the full rules. A
// match never holds a line end, so it lies inside one record. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/keyword_attempt.hpp"
#include "match/keyword_matcher.hpp"
#include "match/utf8_candidates.hpp"
#include "match/utf8_keyword.hpp"

namespace mokuji {

class Utf8Matcher final : public KeywordMatcher {
 public:
  // Prepares the WorkingKeyword from the keyword's UTF-8 bytes (the first `count`, up to a CR).
  // Returns false when it has nothing to match or is not well-formed UTF-8.
  [[nodiscard]] bool prepare(const std::uint8_t* utf8, std::size_t count, MatchMode mode);

  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin, const std::uint8_t* end,
                                         std::uint8_t lineEnd) const override;
  [[nodiscard]] bool matchRecord(const std::uint8_t* record, std::size_t length) const override;

  MatchMode mode() const { return mode_; }
  // The kernels to use (the tests hold the portable ones to the same answers).
  void setKernelChoice(Utf8KernelChoice choice) { choice_ = choice; }

 private:
  static constexpr std::size_t kMaxForms = 16;
  struct Form {
    std::uint8_t bytes[4];
    std::uint8_t length;
    // The four bytes that end where the form ends, read as one little-endian word: the form's
    // bytes are those under mask (its top `length` bytes), and equal word there.
    std::uint32_t word;
    std::uint32_t mask;
  };
  // The anchor, its forms and the candidate plan made of them.
  struct Plan {
    std::size_t anchor = 0;  // the anchor's byte offset in K
    Form forms[kMaxForms];
    std::size_t formCount = 0;
    Utf8CandidatePlan candidates;
    Utf8CandidateKernel kernel;
    // The bytes that may end the record character before the anchor's (bit b of word b / 64), all
    // when the anchor starts K: a quick test before the full one.
    std::uint64_t before[4] = {};
  };

  void planAt(Plan& plan, std::size_t anchor) const;
  // Where a match through the anchor character starting at `anchor` would start, or nullptr
  // when the text before it cannot be K's start.
  const std::uint8_t* matchStartBefore(const std::uint8_t* begin, const std::uint8_t* anchor) const;
  // The first character start in [begin, end) where an attempt succeeds, or nullptr.
  const std::uint8_t* findFirstMatch(const std::uint8_t* begin, const std::uint8_t* end) const;
  void tune(const std::uint8_t* sample, std::size_t length) const;
  std::size_t countCandidates(const Plan& plan, const std::uint8_t* sample,
                              std::size_t length) const;

  std::uint8_t keyword_[kUtf8WorkingRoom] = {};
  std::size_t length_ = 0;
  MatchMode mode_ = MatchMode::Folded;
  Utf8KernelChoice choice_ = Utf8KernelChoice::Fastest;
  mutable Plan plan_;
  mutable bool tuned_ = false;
};

}  // namespace mokuji
