// What a pass over the data file asks of the matching side: which record of a run of whole
// records is the next hit. One keyword's Matcher answers it for a Shift-JIS file of CR records,
// and a set of keywords that must all match (keyword_set.hpp) for any file, told its line end.
#pragma once

#include <cstdint>

namespace mokuji {

class RecordFilter {
 public:
  // [begin, end) holds zero or more records, each ending in the file's line end (CR, unless the
  // filter was told LF), and begin is a record start.
  // Returns the start of the first record there that is a hit, or nullptr.
  virtual const std::uint8_t* findMatchingRecord(const std::uint8_t* begin,
                                                 const std::uint8_t* end) const = 0;

 protected:
  ~RecordFilter() = default;
};

}  // namespace mokuji
