// The scratch file.
#include "platform/scratch_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace mokuji {

// Bytes gather in buffer_ and reach the file when a write finds it full or when rewind drains the
// rest, so rewind must come between the last write and the first read. The first failure stays in
// error_, keeps later bytes from the file, and is reported by rewind.
ScratchFile::~ScratchFile() {
  if (fd_ >= 0) close(fd_);
}

bool ScratchFile::open(std::string& error) {
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  fd_ = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // A file system without unnamed files: a named one, removed at once.
    std::string name = std::string(folder) + "/mokuji-XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    // mkostemp has put the real name into the string in place.
    if (fd_ >= 0) unlink(name.c_str());
  }
  if (fd_ < 0) {
    error = std::string("cannot make a scratch file in ") + folder + ": " + strerror(errno);
    return false;
  }
  return true;
}

void ScratchFile::clear() {
  used_ = 0;
  error_ = 0;
  if (fd_ < 0) return;
  while (ftruncate(fd_, 0) != 0 && errno == EINTR) {
  }
  // Truncating leaves the offset where it was; without the seek the next write would start behind
  // a hole of zeros.
  lseek(fd_, 0, SEEK_SET);
}

void ScratchFile::drain() {
  std::size_t done = 0;
  while (done < used_ && error_ == 0) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno.
      error_ = n < 0 ? errno : EIO;
    }
  }
  // Emptied even after a failure, so that write finds room and its loop ends.
  used_ = 0;
}

void ScratchFile::write(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (used_ == sizeof buffer_) drain();
    const std::size_t n = count < sizeof buffer_ - used_ ? count : sizeof buffer_ - used_;
    memcpy(buffer_ + used_, bytes, n);
    used_ += n;
    bytes += n;
    count -= n;
  }
}

bool ScratchFile::rewind(std::string& error) {
  drain();
  if (error_ == 0 && lseek(fd_, 0, SEEK_SET) != 0) error_ = errno;
  if (error_ != 0) {
    error = std::string("cannot keep the list in a scratch file: ") + strerror(error_);
    return false;
  }
  return true;
}

long ScratchFile::read(std::uint8_t* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, room);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

}  // namespace mokuji
