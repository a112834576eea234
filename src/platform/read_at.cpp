// The positioned read loop.
#include "platform/read_at.hpp"

#include <errno.h>
#include <unistd.h>

namespace mokuji {

// Each pass asks pread for the bytes still missing at offset + done, so the descriptor's own
// position is neither used nor moved.
long readAt(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset, bool (*stop)()) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) {
      if (stop != nullptr && stop()) return -1;
      continue;
    }
    if (n < 0 && done == 0) return -1;
    // With 300 of 512 bytes read, this returns 300.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace mokuji
