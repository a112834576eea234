// Reading the data file into the ReadWindow, with the retry that every reader shares.
#include "index/read_window.hpp"

#include <cassert>

namespace mokuji {

long readIntoWindow(FileReader& files, int dataFile, std::uint64_t offset, ReadWindow& window,
                    std::size_t count) {
  assert(count <= kWindowCapacity);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    // Reading after a failed positioning would deliver bytes from the wrong place, and the scan
    // would store their offsets; so a failed positioning fails the attempt.
    if (!files.seekFile(dataFile, offset)) continue;
    const long got = files.readFile(dataFile, window.bytes, count);
    if (got >= 0 && static_cast<std::size_t>(got) <= count) return got;
  }
  return -1;
}

}  // namespace mokuji
