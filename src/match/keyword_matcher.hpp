// One prepared keyword as a pass over the data file and narrowing ask it: the first record of a
// run that contains it, and whether one record does. A keyword for a Shift-JIS index and one for a
// UTF-8 index are each one implementation (sjis_keyword.hpp, utf8_matcher.hpp); a set of keywords
// that must all match (keyword_set.hpp) holds them through this interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

class KeywordMatcher {
 public:
  // [begin, end) holds zero or more whole records, each ending in `lineEnd` (CR, or LF for a file
  // whose records end so), and begin is a record start. Returns the start of the first record
  // there that matchRecord would accept, or nullptr.
  virtual const std::uint8_t* findMatchingRecord(const std::uint8_t* begin, const std::uint8_t* end,
                                                 std::uint8_t lineEnd) const = 0;
  // Whether the record (its bytes through its line end) contains the keyword. Reads no byte
  // outside it, whatever its bytes.
  [[nodiscard]] virtual bool matchRecord(const std::uint8_t* record, std::size_t length) const = 0;

 protected:
  ~KeywordMatcher() = default;
};

}  // namespace mokuji
