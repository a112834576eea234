// Keyword preparation and the two matchers: does a record contain the working keyword?
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.hpp"

namespace mokuji {

enum class MatchMode : std::uint8_t { Folded, Exact };

class Matcher {
 public:
  // Builds the WorkingKeyword in place in the keyword line's text (folded units or the typed
  // bytes, then CR) and remembers the mode. Returns false when the keyword holds no byte to match
  // (the caller then asks for the keyword again).
  bool prepareKeyword(LineInput& keywordLine, MatchMode mode);

  // Whether the record (its bytes from the one after the previous CR through its own CR) contains
  // the working keyword, starting at a character boundary. Reads no byte outside the record,
  // whatever its bytes, and changes nothing.
  bool matchRecord(const std::uint8_t* record, std::size_t length) const;

  // The scan's search over a run of whole records: [begin, end) holds zero or more records, each
  // ending in CR (so end[-1] is CR when the run is not empty), and begin is a record start.
  // Returns the start of the first record there that matchRecord would accept, or nullptr. The
  // answers are those of matchRecord on each record in turn; only the way of finding them differs.
  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin, const std::uint8_t* end) const;

  MatchMode mode() const { return mode_; }

 private:
  const std::uint8_t* keyword_ = nullptr;  // K: the WorkingKeyword without its CR
  std::size_t keywordLength_ = 0;
  MatchMode mode_ = MatchMode::Folded;
};

}  // namespace mokuji
