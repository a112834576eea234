// Opening and reading the data file.
#include "platform/data_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/read_at.hpp"
#include "platform/signals.hpp"
#include "platform/standard_streams.hpp"

namespace mokuji {

namespace {

const char* reasonOf(int error) {
  const char* reason = strerrordesc_np(error);
  return reason != nullptr ? reason : "cannot be opened";
}

}  // namespace

int DataFile::open(const std::uint8_t* name, std::size_t length, FilePolicy policy,
                   const char*& reason) {
  close();
  const bool streams = policy == FilePolicy::Streams;
  int fd = STDIN_FILENO;
  if (streams && length == 1 && name[0] == '-') {
    if (standard_streams::closedAtStart(STDIN_FILENO)) {
      reason = reasonOf(EBADF);
      return -1;
    }
  } else {
    // A name holding NUL, or longer than any path, names no file the system opens.
    char path[PATH_MAX];
    if (std::memchr(name, 0, length) != nullptr || length >= sizeof path) {
      reason = reasonOf(length >= sizeof path ? ENAMETOOLONG : ENOENT);
      return -1;
    }
    std::memcpy(path, name, length);
    path[length] = '\0';
    // Without blocking: a FIFO does not wait in open for a writer (the dialogue refuses it at
    // once, the batch search waits for its bytes in a poll).
    do {
      fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      reason = reasonOf(errno);
      return -1;
    }
    ownFd_ = true;
  }
  fd_ = fd;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    reason = reasonOf(errno);
    close();
    return -1;
  }
  const bool regular = S_ISREG(info.st_mode);
  const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode);
  if (!regular && !(streams && stream)) {
    reason = S_ISDIR(info.st_mode) ? reasonOf(EISDIR) : "not a file that can be read";
    close();
    return -1;
  }
  if (regular && ownFd_) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      reason = reasonOf(errno);
      close();
      return -1;
    }
  }
  stream_ = !regular;
  base_ = 0;
  if (!stream_ && !ownFd_) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) {
      stream_ = true;
    } else {
      base_ = static_cast<std::uint64_t>(at);
    }
  }
  position_ = 0;
  keptFrom_ = 0;
  keptCount_ = 0;
  streamEnded_ = false;
  return fd_;
}

void DataFile::close() {
  if (fd_ >= 0 && ownFd_) ::close(fd_);
  fd_ = -1;
  ownFd_ = false;
}

bool DataFile::seekFile(int handle, std::uint64_t offset) {
  if (handle < 0 || handle != fd_ || offset > static_cast<std::uint64_t>(INT64_MAX) - base_) {
    return false;
  }
  // A stream goes back only into the bytes it kept.
  if (stream_ && offset < keptFrom_) return false;
  position_ = offset;
  return true;
}

bool DataFile::stampFile(int handle, FileStamp& stamp) {
  if (handle < 0 || handle != fd_ || stream_) return false;
  struct stat info;
  if (fstat(fd_, &info) != 0) return false;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.changedNs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

long DataFile::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  // An ending run reads no more: the scan ends and the run stops at a line boundary.
  if (handle < 0 || handle != fd_ || (stop_ != nullptr && stop_())) return -1;
  if (!stream_) {
    const long got = readAt(fd_, buffer, count, base_ + position_, stop_);
    if (got > 0) position_ += static_cast<std::uint64_t>(got);
    return got;
  }
  std::size_t done = 0;

  // The part of the request that lies in the kept bytes, then fresh bytes from the stream.
  const std::uint64_t keptEnd = keptFrom_ + keptCount_;
  if (position_ < keptFrom_ || position_ > keptEnd) return -1;
  const auto fromKept = static_cast<std::size_t>(keptEnd - position_);
  const std::size_t reuse = fromKept < count ? fromKept : count;
  std::memmove(buffer, kept_ + (position_ - keptFrom_), reuse);
  done = reuse;
  while (done < count && !streamEnded_) {
    pollfd ready{fd_, POLLIN, 0};
    if (signals::pollLettingSignalsIn(&ready, 1, -1) < 0) {
      if (errno != EINTR || signals::interrupted() != 0 || (stop_ != nullptr && stop_())) {
        return -1;
      }
      continue;
    }
    const ssize_t n = read(fd_, buffer + done, count - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (stop_ != nullptr && stop_()) return -1;
      continue;
    }
    if (n < 0 && done == 0) return -1;
    if (n <= 0) {
      streamEnded_ = n == 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Keep what this read delivered, so the next one may start again inside it.
  const std::size_t keep = done < kKeptBytes ? done : kKeptBytes;
  std::memmove(kept_, buffer + (done - keep), keep);
  keptFrom_ = position_ + (done - keep);
  keptCount_ = keep;
  position_ += done;
  return static_cast<long>(done);
}

}  // namespace mokuji
