// The printer: a file opened at the first print, or a command started for every job and watched
// until it ends.
#include "platform/printer.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/job_group.hpp"
#include "platform/signals.hpp"
#include "text/sjis.hpp"

namespace mokuji {

namespace {

constexpr long long kNoteAfterMs = 2000;
// How often a running command is looked at while nothing else wakes the wait.
constexpr long long kLookMs = 50;
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// paps lays the text out; 11 points of IPAGothic put 79 columns in about 435 of the 523 points
// between A4's default margins, and five lines to the inch some fifty lines on a page.
constexpr char kPapsOptions[] = "paps --font='IPAGothic 11' --lpi=5 --paper=a4 --encoding=";

long long nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether an executable `name` is found in a directory of PATH.
bool onPath(const char* name) {
  const char* path = getenv("PATH");
  if (path == nullptr) path = "/usr/local/bin:/usr/bin:/bin";
  for (const char* p = path;; ++p) {
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    std::string candidate = end == p ? std::string(".") : std::string(p, end);
    candidate += '/';
    candidate += name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (*end == '\0') return false;
    p = end;
  }
}

// The forked command: only async-signal-safe calls until exec.
[[noreturn]] void execCommand(const char* command, int record, int null, int said,
                              int descriptorLimit) {
  setsid();
  // Out of the way of 0, 1 and 2 first, whichever numbers the pipes were given.
  record = fcntl(record, F_DUPFD, 3);
  null = fcntl(null, F_DUPFD, 3);
  said = fcntl(said, F_DUPFD, 3);
  if (record < 0 || null < 0 || said < 0) _exit(126);
  if (dup2(record, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
      dup2(said, STDERR_FILENO) < 0) {
    _exit(126);
  }
  if (close_range(3, ~0u, 0) != 0) {
    for (int fd = 3; fd < descriptorLimit; ++fd) close(fd);
  }
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

Printer::~Printer() {
  if (child_ > 0) stopCommand(PrintFailure::Cancelled);
  closeCommand();
  if (fd_ >= 0) close(fd_);
  if (null_ >= 0) close(null_);
  if (saidConversion_ != kNoConversion) iconv_close(saidConversion_);
}

void Printer::Sink::put(const std::uint8_t* bytes, std::size_t count) {
  Printer& p = printer_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (p.lf_) {
      if (p.crWaiting_) {
        p.crWaiting_ = false;
        if (b != kLF) p.buffer(kCR);
      }
      if (b == kCR) {
        p.crWaiting_ = true;
        continue;
      }
    }
    p.buffer(b);
  }
}

void Printer::buffer(std::uint8_t byte) {
  if (used_ == sizeof buffer_) drain();
  buffer_[used_++] = byte;
}

bool Printer::setUp(const PrinterSettings& settings, Encoding console, PrintWaitHost* host,
                    std::string& error) {
  const bool paps = onPath("paps");
  if (settings.target.empty()) {
    kind_ = onPath("lp") ? Kind::Command : Kind::None;
  } else {
    kind_ = settings.target[0] == '|' ? Kind::Command : Kind::File;
  }
  // Print systems take UTF-8; a file or device is taken to be a printer that wants the bytes
  // the terminal gets.
  encoding_ = settings.encoding     ? *settings.encoding
              : kind_ == Kind::File ? console
                                    : Encoding::Utf8;
  switch (settings.lineEnds) {
    case PrinterLineEnds::Auto:
      lf_ = kind_ != Kind::File;
      break;
    case PrinterLineEnds::CrLf:
      lf_ = false;
      break;
    case PrinterLineEnds::Lf:
      lf_ = true;
      break;
  }
  if (settings.target.empty()) {
    if (kind_ == Kind::Command && paps) {
      target_ = std::string(kPapsOptions) + iconvName(encoding_) + " | lp";
    } else {
      target_ = kind_ == Kind::Command ? "lp" : "";
      converterMissing_ = kind_ == Kind::Command;
    }
  } else {
    target_ = kind_ == Kind::Command ? settings.target.substr(1) : settings.target;
  }
  if (!stream_.setUp(encoding_, error)) return false;

  host_ = host;
  timeoutMs_ = static_cast<long long>(settings.timeoutSeconds) * 1000;
  if (kind_ == Kind::Command) {
    null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_ < 0) {
      error = std::string("cannot open /dev/null: ") + strerror(errno);
      return false;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      descriptorLimit_ = limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
    }
    if (console != Encoding::ShiftJis) {
      saidConversion_ = iconv_open("CP932", iconvName(console));
      if (saidConversion_ == kNoConversion) {
        error = std::string("cannot convert from ") + iconvName(console);
        return false;
      }
    }
  }
  return true;
}

void Printer::beginJob() {
  if (started_) (void)endJob();
  stream_.reset();
  started_ = false;
  ready_ = false;
  crWaiting_ = false;
  failure_ = PrintFailure::None;
  error_ = 0;
  saidLength_ = 0;
  saidComplete_ = false;
}

bool Printer::startJob() {
  switch (kind_) {
    case Kind::None:
      failure_ = PrintFailure::NoPrinter;
      return false;
    case Kind::File:
      // Kept for the run once open; a printer that could not be opened is tried again next time.
      if (fd_ < 0) {
        do {
          // Not blocking, so that a FIFO with no reader fails the print instead of hanging.
          fd_ = open(target_.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
          failure_ = PrintFailure::NotOpened;
          error_ = errno;
          return false;
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      }
      return true;
    case Kind::Command:
      break;
  }
  if (startCommand()) return true;
  failure_ = PrintFailure::NotStarted;
  return false;
}

bool Printer::startCommand() {
  int record[2];
  int said[2];
  if (pipe2(record, O_CLOEXEC) != 0) return false;
  if (pipe2(said, O_CLOEXEC) != 0) {
    close(record[0]);
    close(record[1]);
    return false;
  }
  // A fatal signal between the fork and the handlers' knowing the command would leave it behind.
  signals::blockFatalSignals(true);
  const pid_t pid = fork();
  if (pid == 0) execCommand(target_.c_str(), record[0], null_, said[1], descriptorLimit_);
  if (pid > 0) signals::setPrintJob(pid);
  signals::blockFatalSignals(false);
  close(said[1]);
  if (pid < 0) {
    close(record[0]);
    close(record[1]);
    close(said[0]);
    return false;
  }
  // With a read end of our own the pipe always has a reader, so a write never meets EPIPE, even
  // after the command has ended. The write end does not block: a full pipe is waited on with a
  // poll, and only while the command lives.
  unread_ = record[0];
  fd_ = record[1];
  said_ = said[0];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  fcntl(said_, F_SETFL, fcntl(said_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  startedMs_ = nowMs();
  noted_ = false;
  watchKeys_ = false;
  reaped_ = false;
  status_ = 0;
  return true;
}

void Printer::reap(bool wait) {
  if (reaped_) return;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child_, &status, wait ? 0 : WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return;  // still running
  signals::setPrintJob(0);
  reaped_ = true;
  status_ = waited == child_ ? status : -1;
}

void Printer::stopCommand(PrintFailure why) {
  failure_ = why;
  signals::setPrintJob(0);
  job_group::end(child_, reaped_, status_);
}

void Printer::keepSaid(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !saidComplete_; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kLF) {
      while (saidLength_ > 0 && saidLine_[saidLength_ - 1] == kCR) --saidLength_;
      saidComplete_ = saidLength_ > 0;  // empty lines come before the first real one
      continue;
    }
    if (saidLength_ < sizeof saidLine_) saidLine_[saidLength_++] = b;
  }
}

void Printer::readSaid() {
  while (said_ >= 0) {
    const ssize_t n = read(said_, scratch_, sizeof scratch_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    if (n == 0) {       // every writer has closed it
      close(said_);
      said_ = -1;
      return;
    }
    keepSaid(scratch_, static_cast<std::size_t>(n));
  }
}

bool Printer::waitCommand(bool forWrite) {
  for (;;) {
    readSaid();
    reap(false);
    if (reaped_) return !forWrite;
    // A signal that ends the program ends the command first; the program goes after it.
    if (signals::interrupted() != 0) {
      stopCommand(PrintFailure::Interrupted);
      return false;
    }
    const long long elapsed = nowMs() - startedMs_;
    if (elapsed >= timeoutMs_) {
      stopCommand(PrintFailure::TimedOut);
      return false;
    }
    if (!noted_ && elapsed >= kNoteAfterMs) {
      noted_ = true;
      if (host_ != nullptr) {
        host_->showWaitNote();
        watchKeys_ = true;
      }
    }
    pollfd ready[3];
    nfds_t count = 0;
    int dataAt = -1;
    int keyAt = -1;
    if (said_ >= 0) ready[count++] = pollfd{said_, POLLIN, 0};
    if (forWrite) {
      dataAt = static_cast<int>(count);
      ready[count++] = pollfd{fd_, POLLOUT, 0};
    }
    if (watchKeys_) {
      keyAt = static_cast<int>(count);
      ready[count++] = pollfd{host_->keyDescriptor(), POLLIN, 0};
    }
    long long wait = kLookMs;
    if (timeoutMs_ - elapsed < wait) wait = timeoutMs_ - elapsed;
    if (!noted_ && kNoteAfterMs - elapsed < wait) wait = kNoteAfterMs - elapsed;
    if (poll(ready, count, static_cast<int>(wait)) <= 0) continue;
    if (dataAt >= 0 && ready[dataAt].revents != 0) return true;
    if (keyAt >= 0 && ready[keyAt].revents != 0) {
      const int key = host_->takeCancelKey();
      if (key > 0) {
        stopCommand(PrintFailure::Cancelled);
        return false;
      }
      if (key < 0) watchKeys_ = false;
    }
  }
}

void Printer::drain() {
  std::size_t done = 0;
  while (done < used_ && !writeFailed_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR && (child_ <= 0 || signals::interrupted() == 0)) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && child_ > 0) {
      if (!waitCommand(true)) writeFailed_ = true;
    } else {
      writeFailed_ = true;
      if (child_ <= 0 && failure_ == PrintFailure::None) {
        failure_ = PrintFailure::NotWritten;
        error_ = n < 0 ? errno : EIO;
      }
    }
  }
  used_ = 0;
}

bool Printer::write(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
  if (!started_) {
    started_ = true;
    ready_ = startJob();
  }
  // A command ended for its time, a key or a signal takes nothing more.
  if (!ready_ || failure_ == PrintFailure::TimedOut || failure_ == PrintFailure::Cancelled ||
      failure_ == PrintFailure::Interrupted) {
    return false;
  }
  writeFailed_ = false;
  Sink sink(*this);
  stream_.write(bytes, count, kind == OutputKind::Utf8Data ? kind : OutputKind::Data, sink);
  drain();
  return !writeFailed_;
}

void Printer::closeCommand() {
  if (fd_ >= 0 && child_ > 0) {
    close(fd_);
    fd_ = -1;
  }
  if (unread_ >= 0) close(unread_);
  if (said_ >= 0) close(said_);
  unread_ = -1;
  said_ = -1;
  child_ = -1;
}

void Printer::saidToResult(PrintResult& result) {
  result.detailLength = 0;
  if (saidConversion_ == kNoConversion) {
    const std::size_t n = saidLength_ < kPrintDetailBytes ? saidLength_ : kPrintDetailBytes;
    memcpy(result.detail, saidLine_, n);
    result.detailLength = n;
    return;
  }
  iconv(saidConversion_, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(saidLine_);
  std::size_t inLeft = saidLength_;
  char* out = reinterpret_cast<char*>(result.detail);
  std::size_t outLeft = kPrintDetailBytes;
  while (inLeft > 0 && outLeft > 0) {
    if (iconv(saidConversion_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) break;
    // A byte the console's encoding does not explain, or a character Shift-JIS cannot hold:
    // one stand-in for it (and for the rest of its UTF-8 form).
    *out++ = static_cast<char>(kStandIn);
    --outLeft;
    ++in;
    --inLeft;
    while (inLeft > 0 && (static_cast<std::uint8_t>(*in) & 0xC0) == 0x80) {
      ++in;
      --inLeft;
    }
    iconv(saidConversion_, nullptr, nullptr, nullptr, nullptr);
  }
  result.detailLength = kPrintDetailBytes - outLeft;
}

PrintResult Printer::endJob() {
  if (ready_ && failure_ != PrintFailure::TimedOut && failure_ != PrintFailure::Cancelled &&
      failure_ != PrintFailure::Interrupted) {
    writeFailed_ = false;
    Sink sink(*this);
    stream_.endCharacter(sink);
    if (crWaiting_) {
      crWaiting_ = false;
      buffer(kCR);
    }
    drain();
  }
  bool commandRan = false;
  if (child_ > 0) {
    commandRan = true;
    close(fd_);
    fd_ = -1;
    if (!reaped_) (void)waitCommand(false);
    readSaid();
    if (failure_ == PrintFailure::None) {
      int left = 0;
      if (status_ != -1 && WIFSIGNALED(status_)) {
        failure_ = PrintFailure::Signal;
        error_ = WTERMSIG(status_);
      } else if (status_ != -1 && (!WIFEXITED(status_) || WEXITSTATUS(status_) != 0)) {
        failure_ = PrintFailure::ExitStatus;
        error_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : 0;
      } else if (writeFailed_ || ioctl(unread_, FIONREAD, &left) != 0 || left > 0) {
        failure_ = PrintFailure::NotAllRead;  // it ended before it had read everything
      }
    }
    closeCommand();
  }

  PrintResult result;
  result.failure = failure_;
  if (failure_ == PrintFailure::ExitStatus || failure_ == PrintFailure::Signal) {
    result.number = error_;
  }
  if (result.ok()) {
    result.converterMissing = converterMissing_;
    converterMissing_ = false;
  } else if (commandRan) {
    saidToResult(result);
  } else if (error_ != 0 &&
             (failure_ == PrintFailure::NotOpened || failure_ == PrintFailure::NotWritten)) {
    // The system's reason, untranslated: no message catalogue is loaded while the program runs.
    const char* reason = strerrordesc_np(error_);
    const std::size_t n = reason == nullptr ? 0 : strnlen(reason, kPrintDetailBytes);
    memcpy(result.detail, reason, n);
    result.detailLength = n;
  }
  started_ = false;
  ready_ = false;
  failure_ = PrintFailure::None;
  error_ = 0;
  return result;
}

}  // namespace mokuji
