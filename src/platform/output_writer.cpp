// The write loop.
#include "platform/output_writer.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace mokuji {

bool OutputWriter::write(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0 && !failed_) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) {
      failed_ = true;
      error_ = n < 0 ? errno : EIO;
      break;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return !failed_;
}

}  // namespace mokuji
