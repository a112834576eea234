// The write loop.
#include "platform/output_writer.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/signals.hpp"
#include "platform/standard_streams.hpp"

namespace mokuji {

// Pushes a buffer through one descriptor, stepping past each partial write; the first failure
// sticks, so later calls return false without writing.
OutputWriter::OutputWriter(int fd) : fd_(fd), closed_(standard_streams::closedAtStart(fd)) {}

bool OutputWriter::write(const std::uint8_t* bytes, std::size_t count) {
  if (closed_ && count > 0 && !failed_) {
    failed_ = true;
    error_ = EBADF;
  }
  while (count > 0 && !failed_) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};
      // Gives up only when the poll fails and an ending signal is recorded; any other wake-up just
      // tries the write again.
      if (signals::pollLettingSignalsIn(&ready, 1, -1) < 0 && signals::interrupted() != 0) {
        failed_ = true;
        error_ = EINTR;
        break;
      }
      continue;
    }
    if (n <= 0) {
      failed_ = true;
      // A write that returns 0 sets no errno, so EIO stands in.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return !failed_;
}

}  // namespace mokuji
