// The ReadWindow: the one buffer the data file is read into, a window at a time by the scan and one
// record at a time by narrowing and browsing. Every read of the data file goes through
// readIntoWindow, so all of them position the file the same way and retry a failure alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "text/limits.hpp"

namespace mokuji {

// How many times one read is tried before it counts as failed. A read that fails once or twice
// and then succeeds is not reported at all.
inline constexpr int kReadAttempts = 3;

struct ReadWindow {
  alignas(64) std::uint8_t bytes[kWindowCapacity];
};

// Positions the data file at `offset` and reads up to `count` bytes (at most kWindowCapacity) into
// the start of the window. Each attempt positions the file again, so a failed attempt cannot
// leave the next one reading from elsewhere. Returns the number of bytes read (fewer than `count`
// only at the end of the file), or -1 when all kReadAttempts attempts failed.
[[nodiscard]] long readIntoWindow(FileReader& files, int dataFile, std::uint64_t offset,
                                  ReadWindow& window, std::size_t count);

}  // namespace mokuji
