// Descriptors 0, 1 and 2: opened on /dev/null when closed, their flags put back on the way out.
#include "platform/standard_streams.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace mokuji::standard_streams {

namespace {

constexpr int kStreams = 3;

// Written once by check(), before any handler is installed; read by handlers afterwards.
bool closed[kStreams] = {};
int flagsAtStart[kStreams] = {-1, -1, -1};  // -1: unknown, left alone
volatile sig_atomic_t flagsChanged = 0;

}  // namespace

void check() {
  for (int fd = 0; fd < kStreams; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed[fd] = true;
    // The lowest free number is fd itself, since those below it are open.
    int null;
    do {
      null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (null < 0 && errno == EINTR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  for (int fd = 0; fd < kStreams; ++fd) flagsAtStart[fd] = fcntl(fd, F_GETFL);
}

bool closedAtStart(int fd) { return fd >= 0 && fd < kStreams && closed[fd]; }

void stopBlocking() {
  const int savedErrno = errno;
  flagsChanged = 1;
  for (int fd = 0; fd < kStreams; ++fd) {
    if (flagsAtStart[fd] >= 0) fcntl(fd, F_SETFL, flagsAtStart[fd] | O_NONBLOCK);
  }
  errno = savedErrno;
}

void writeWithoutWaiting(int fd, const char* bytes, std::size_t count) {
  const int savedErrno = errno;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
  errno = savedErrno;
}

void restoreFlags() {
  if (flagsChanged == 0) return;
  const int savedErrno = errno;
  for (int fd = 0; fd < kStreams; ++fd) {
    if (flagsAtStart[fd] >= 0) fcntl(fd, F_SETFL, flagsAtStart[fd]);
  }
  flagsChanged = 0;
  errno = savedErrno;
}

}  // namespace mokuji::standard_streams
