// Counting line feeds in bulk, for the line numbers of the hits: every byte of the file is looked
// at once, many at a time, where a memchr for each line would stop at every line feed.
#pragma once

#include <cstdint>

#include "match/candidate_filter.hpp"

namespace mokuji {

// The LFs in [begin, end).
std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end);
// The same by the widest of the processor's ways that the choice allows (the tests compare them;
// the counts are the same with every choice).
std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end,
                             KernelChoice choice);

}  // namespace mokuji
