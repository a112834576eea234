// The file's or device's job: the whole job assembled, then written whole to a regular file (or
// not at all) under its lock, or fed to a device or FIFO without ever blocking.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/printer.hpp"
#include "platform/signals.hpp"

namespace mokuji {

namespace {

// How often a device that takes no more is looked at, and a lock held by someone else tried.
constexpr long long kLookMs = 50;
constexpr long long kLockLookMs = 10;

}  // namespace

bool Printer::openFile() {
  // Kept for the run once open; a printer that could not be opened is tried again next time.
  if (fd_ >= 0) return true;
  // A name that does not exist yet is made by the open below; the first print says so.
  struct stat before;
  const bool existed = stat(target_.c_str(), &before) == 0 || errno != ENOENT;
  do {
    // Not blocking, so that a FIFO with no reader fails the print instead of hanging.
    fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
               0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    failure_ = PrintFailure::NotOpened;
    error_ = errno;
    return false;
  }
  madeFile_ = !existed;
  struct stat info;
  regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  // A regular file never makes a write wait for a reader; a device or FIFO stays non-blocking.
  if (regular_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

void Printer::failWrite(int error) {
  failure_ = PrintFailure::NotWritten;
  error_ = error;
}

void Printer::deliver() {
  if (job_.empty()) return;
  startedMs_ = nowMs();
  noted_ = false;
  watchKeys_ = false;
  if (regular_) {
    deliverToRegularFile();
    return;
  }
  deliverToDevice();
  if (failure_ != PrintFailure::None) {
    // A device or FIFO that failed is opened anew for the next job (a FIFO's reader may be back).
    close(fd_);
    fd_ = -1;
  }
}

bool Printer::lockFile() {
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks: the job is written without one.
    if (errno != EWOULDBLOCK) return true;
    const PrintFailure why = waitForJob(nullptr, 0, kLockLookMs);
    if (why != PrintFailure::None) {
      failure_ = why;
      return false;
    }
  }
}

void Printer::deliverToRegularFile() {
  if (!lockFile()) return;
  // From here to the unlock nothing but a fault ends the program: the job goes in whole, or the
  // file is cut back to where it was. (The write and the sync do not return for a signal on a
  // local file anyway; holding the signals off only keeps them from coming between the two, or
  // between a failure and the cut.)
  signals::holdOff(true);
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    failWrite(errno);
  } else {
    const off_t before = info.st_size;
    int error = job_.error();
    // A record is one write; only a whole list kept in the scratch file goes in several.
    const int readBack = job_.forEachPiece([&](const std::uint8_t* bytes, std::size_t count) {
      std::size_t done = 0;
      while (done < count && error == 0) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          error = n < 0 ? errno : EIO;  // a part of the job may be in the file: it is cut off
        }
      }
      return error == 0;
    });
    if (error == 0) error = readBack;
    if (error == 0 && fsync(fd_) != 0) error = errno;
    if (error != 0) {
      while (ftruncate(fd_, before) != 0 && errno == EINTR) {
      }
      failWrite(error);
    }
  }
  flock(fd_, LOCK_UN);
  signals::holdOff(false);
}

void Printer::deliverToDevice() {
  if (job_.error() != 0) {
    failWrite(job_.error());
    return;
  }
  const int readBack = job_.forEachPiece([&](const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, bytes + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd own{fd_, POLLOUT, 0};
        const PrintFailure why = waitForJob(&own, 1, kLookMs);
        if (why != PrintFailure::None) {
          failure_ = why;
          return false;
        }
        continue;
      }
      failWrite(n < 0 ? errno : EIO);
      return false;
    }
    return true;
  });
  if (readBack != 0 && failure_ == PrintFailure::None) failWrite(readBack);
}

}  // namespace mokuji
