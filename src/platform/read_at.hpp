// Positioned reads of a data file that take whatever the file has: the one loop behind the
// dialogue's data file and the batch search's index files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// Reads up to `count` bytes of `fd` at `offset`, fewer only at the end of the file or when a read
// fails after some bytes (those bytes count). A read cut short by a signal is made again, unless
// `stop` is given and says the run is ending. Returns the bytes read, or -1 when the first read
// fails or the run stops.
long readAt(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset,
            bool (*stop)() = nullptr);

}  // namespace mokuji
