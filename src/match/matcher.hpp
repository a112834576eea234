// Keyword preparation and the two matchers: does a record contain the working keyword?
//
// A match is an attempt that succeeds at a character start of the record. Both entry points find
// the attempts worth making with the candidate filter (many positions at a time) and make them by
// the full rules, so the answers are those of trying every character start in turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/candidate_filter.hpp"
#include "match/keyword_attempt.hpp"
#include "match/record_filter.hpp"
#include "text/sjis.hpp"

namespace mokuji {

class Matcher final : public RecordFilter {
 public:
  // Builds the WorkingKeyword in place in the keyword line's text (folded units or the typed
  // bytes, then CR; count becomes its length) and remembers the mode. A last typed lead byte
  // without its trail byte is dropped. Returns false when the keyword holds no byte to match (the
  // caller then asks for the keyword again). Writes nothing past the typed bytes and their CR.
  [[nodiscard]] bool prepareKeyword(LineInput& keywordLine, MatchMode mode);

  // Whether the record (its bytes from the one after the previous CR through its own CR) contains
  // the working keyword, starting at a character boundary. Reads no byte outside the record,
  // whatever its bytes, and changes nothing.
  [[nodiscard]] bool matchRecord(const std::uint8_t* record, std::size_t length) const;

  // The scan's search over a run of whole records: [begin, end) holds zero or more records, each
  // ending in CR (so end[-1] is CR when the run is not empty), and begin is a record start.
  // Returns the start of the first record there that matchRecord would accept, or nullptr. The
  // answers are those of matchRecord on each record in turn; only the way of finding them differs.
  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin,
                                         const std::uint8_t* end) const override;

  MatchMode mode() const { return mode_; }

  // Holds the matcher to the given kernels from now on (the tests compare them); the answers are
  // the same with every choice.
  void useKernels(KernelChoice choice);

 private:
  // A character start in [begin, end) (begin being one) where an attempt succeeds with the text
  // ending at end, or nullptr. When the anchor is not K's start it may pass over an earlier
  // success, but only one that lies before it in the same stretch free of CR.
  const std::uint8_t* findFirstMatch(const std::uint8_t* begin, const std::uint8_t* end) const;
  bool attemptAt(const std::uint8_t* p, const std::uint8_t* end) const;

  const std::uint8_t* keyword_ = nullptr;  // K: the WorkingKeyword without its CR
  std::size_t keywordLength_ = 0;
  MatchMode mode_ = MatchMode::Folded;

  // How to find candidates for K. The first search over a run retunes the plan to the byte
  // counts of the text it is given; the plan only ever changes how fast an answer comes.
  mutable CandidatePlan plan_;
  mutable CandidateKernel kernel_{nullptr, 1, false};
  mutable bool planTuned_ = false;

  // Written forms of K that matched, each as the bytes of the text it covered: those bytes match
  // again wherever a character starts them, as long as the text goes on past them (so that no
  // lead byte among them was taken alone for lack of a byte after it), and a common keyword is
  // written in a few forms. A form of at least kSeenFrom bytes is kept when its match ended
  // before the text did, in the place its first, second and fourth bytes choose (which tell apart
  // a word in full-width capitals from the same word in full-width small letters).
  static constexpr std::size_t kSeenForms = 16;
  static constexpr std::size_t kSeenFrom = 4;
  static constexpr std::size_t kSeenBytes = 32;
  struct SeenForm {
    std::uint8_t length = 0;  // 0: none
    std::uint8_t bytes[kSeenBytes] = {};
  };
  static std::size_t seenPlace(const std::uint8_t* p) {
    return (p[0] + 3u * p[1] + 5u * p[3]) % kSeenForms;
  }
  mutable SeenForm seen_[kSeenForms];
  KernelChoice choice_ = KernelChoice::Fastest;
};

}  // namespace mokuji
