// Files, standard output, keyword conversion and interruption for the batch search.
#include "platform/batch_io.hpp"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/read_at.hpp"
#include "platform/typed_text.hpp"

namespace mokuji {

namespace {

volatile sig_atomic_t pendingSignal = 0;

void onInterrupt(int signal) { pendingSignal = signal; }

}  // namespace

int InputFiles::open(const char* name, const char*& reason) {
  close();
  int fd = STDIN_FILENO;
  if (std::strcmp(name, "-") != 0) {
    do {
      fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      reason = std::strerror(errno);
      return -1;
    }
    ownFd_ = true;
  }
  fd_ = fd;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    close();
    return -1;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = std::strerror(EISDIR);
    close();
    return -1;
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode) &&
      !S_ISSOCK(info.st_mode)) {
    reason = "not a file that can be read";
    close();
    return -1;
  }
  stream_ = !S_ISREG(info.st_mode);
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

void InputFiles::close() {
  if (fd_ >= 0 && ownFd_) ::close(fd_);
  fd_ = -1;
  ownFd_ = false;
}

bool InputFiles::seekFile(int handle, std::uint64_t offset) {
  if (handle < 0 || handle != fd_ || offset > static_cast<std::uint64_t>(INT64_MAX) - base_) {
    return false;
  }
  // A stream goes back only into the bytes it kept.
  if (stream_ && offset < keptFrom_) return false;
  position_ = offset;
  return true;
}

long InputFiles::readFile(int handle, std::uint8_t* buffer, std::size_t count) {
  // An interrupted run reads no more: the scan ends and the run stops at a line boundary.
  if (handle < 0 || handle != fd_ || interrupted()) return -1;
  if (!stream_) {
    const long got = readAt(fd_, buffer, count, base_ + position_, interrupted);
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
    const ssize_t n = read(fd_, buffer + done, count - done);
    if (n < 0 && errno == EINTR) {
      if (interrupted()) return -1;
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

bool TextOutput::setUp(Encoding encoding, std::string& error) {
  return stream_.setUp(encoding, error);
}

void TextOutput::put(const std::uint8_t* bytes, std::size_t count) {
  if (count > kCapacity - used_) {
    // Only a line longer than any record can take: write what there is, partial or not.
    (void)flush();
    if (count > kCapacity) count = kCapacity;
  }
  std::memcpy(buffer_ + used_, bytes, count);
  used_ += count;
}

void TextOutput::data(const std::uint8_t* bytes, std::size_t count) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (!isFieldStandIn(b)) continue;
    stream_.write(bytes + from, i - from, OutputKind::Data, *this);
    stream_.write(&kStandIn, 1, OutputKind::Data, *this);
    from = i + 1;
  }
  stream_.write(bytes + from, count - from, OutputKind::Data, *this);
}

void TextOutput::endLine() {
  stream_.endCharacter(*this);
  const std::uint8_t lf = '\n';
  put(&lf, 1);
  lineBoundary();
}

bool TextOutput::flush() {
  std::size_t done = 0;
  while (done < used_ && !failed_) {
    const ssize_t n = write(STDOUT_FILENO, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return !failed_;
}

bool keywordToShiftJis(Encoding from, std::string_view text, std::string& out) {
  out.clear();
  if (from == Encoding::ShiftJis) {
    out.assign(text);
    return true;
  }
  // The dialogue's own rule for typed text: each character to one Shift-JIS character or none.
  TypedTextDecoder decoder;
  std::string error;
  if (!decoder.setUp(from, error)) return false;
  for (const char c : text) {
    const TypedKeys keys = decoder.feed(static_cast<std::uint8_t>(c));
    for (int i = 0; i < keys.count; ++i) {
      if (keys.values[i] == kUnrepresentableKey) return false;
      out += static_cast<char>(keys.values[i]);
    }
  }
  return !decoder.midCharacter();
}

Encoding setUpLocaleEncoding(std::optional<Encoding> chosen) {
  setlocale(LC_ALL, "");
  return resolveEncoding(chosen, nl_langinfo(CODESET));
}

void reportError(std::string_view first, std::string_view second, std::string_view third) {
  // One write, so that the lines of runs sharing standard error do not interleave.
  char line[2048];
  std::size_t used = 0;
  for (const std::string_view part : {std::string_view("mokuji: "), first, second, third}) {
    const std::size_t n =
        part.size() < sizeof line - 1 - used ? part.size() : sizeof line - 1 - used;
    if (n == 0) continue;  // an empty part may have no bytes at all to point at
    std::memcpy(line + used, part.data(), n);
    used += n;
  }
  line[used++] = '\n';
  ssize_t written;
  do {
    written = write(STDERR_FILENO, line, used);
  } while (written < 0 && errno == EINTR);
}

void catchInterrupts() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool interrupted() { return pendingSignal != 0; }

void endByPendingSignal() {
  const int signal = pendingSignal != 0 ? static_cast<int>(pendingSignal) : SIGTERM;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace mokuji
