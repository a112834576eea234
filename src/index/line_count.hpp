// Counting line feeds in bulk, for the line numbers of the hits: every byte of the file is looked
// at once, many at a time, where a memchr for each line would stop at every line feed.
#pragma once

#include <cstdint>

namespace mokuji {

// The LFs in [begin, end).
std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end);

}  // namespace mokuji
