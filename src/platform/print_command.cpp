// The print command's job: started at the job's first write, fed through a pipe that never
// blocks, watched until it ends, its first line of standard error kept as the reason and its
// first line of standard output as what it says of a job that went.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/job_group.hpp"
#include "platform/printer.hpp"
#include "platform/signals.hpp"
#include "text/sjis.hpp"

namespace mokuji {

namespace {

// How often a running command is looked at while nothing else wakes the wait.
constexpr long long kLookMs = 50;
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// The forked command: only async-signal-safe calls until exec.
[[noreturn]] void execCommand(const char* command, int record, int told, int said,
                              int descriptorLimit, char* const* variables) {
  setsid();
  // Out of the way of 0, 1 and 2 first, whichever numbers the pipes were given.
  record = fcntl(record, F_DUPFD, 3);
  told = fcntl(told, F_DUPFD, 3);
  said = fcntl(said, F_DUPFD, 3);
  if (record < 0 || told < 0 || said < 0) _exit(126);
  if (dup2(record, STDIN_FILENO) < 0 || dup2(told, STDOUT_FILENO) < 0 ||
      dup2(said, STDERR_FILENO) < 0) {
    _exit(126);
  }
  if (close_range(3, ~0u, 0) != 0) {
    for (int fd = 3; fd < descriptorLimit; ++fd) close(fd);
  }
  signals::resetForCommand();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                        const_cast<char*>(command), nullptr};
  execve("/bin/sh", argv, variables);
  _exit(127);
}

// The print system's own answer to whether its scheduler runs, in the C locale's words. lpstat
// asks the server that lp asks (CUPS_SERVER and client.conf included); the answer is read from
// its standard output, here the pipe that a print command has for its messages.
constexpr char kAskScheduler[] = "LC_ALL=C exec lpstat -r </dev/null >&2 2>/dev/null";
constexpr char kSchedulerNotRunning[] = "scheduler is not running";
constexpr long long kAskSchedulerMs = 3000;

}  // namespace

bool Printer::schedulerNotRunning() {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return false;
  signals::holdOff(true);
  const pid_t pid = fork();
  if (pid == 0) {
    execCommand(kAskScheduler, null_, null_, answer[1], descriptorLimit_, environment_.variables());
  }
  if (pid > 0) signals::setPrintJob(pid);
  signals::holdOff(false);
  close(answer[1]);
  if (pid < 0) {
    close(answer[0]);
    return false;
  }
  char said[64];
  std::size_t got = 0;
  const long long until = nowMs() + kAskSchedulerMs;
  while (got < sizeof said && signals::interrupted() == 0) {
    const long long left = until - nowMs();
    if (left <= 0) break;
    pollfd ready{answer[0], POLLIN, 0};
    const int polled =
        signals::pollLettingSignalsIn(&ready, 1, static_cast<int>(left < kLookMs ? left : kLookMs));
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    const ssize_t n = read(answer[0], said + got, sizeof said - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // lpstat has said all it says
    got += static_cast<std::size_t>(n);
  }
  close(answer[0]);
  signals::setPrintJob(0);
  bool reaped = false;
  int status = 0;
  job_group::end(pid, reaped, status);
  const std::size_t length = sizeof kSchedulerNotRunning - 1;
  return got >= length && memcmp(said, kSchedulerNotRunning, length) == 0;
}

bool Printer::startCommand() {
  int record[2];
  int said[2];
  int told[2];
  if (pipe2(record, O_CLOEXEC) != 0) return false;
  if (pipe2(said, O_CLOEXEC) != 0) {
    close(record[0]);
    close(record[1]);
    return false;
  }
  if (pipe2(told, O_CLOEXEC) != 0) {
    for (const int fd : {record[0], record[1], said[0], said[1]}) close(fd);
    return false;
  }
  // A signal between the fork and the handlers' knowing the command would leave it behind.
  signals::holdOff(true);
  const pid_t pid = fork();
  if (pid == 0) {
    execCommand(target_.c_str(), record[0], told[1], said[1], descriptorLimit_,
                environment_.variables());
  }
  if (pid > 0) signals::setPrintJob(pid);
  signals::holdOff(false);
  close(said[1]);
  close(told[1]);
  if (pid < 0) {
    for (const int fd : {record[0], record[1], said[0], told[0]}) close(fd);
    return false;
  }
  // With a read end of our own the pipe always has a reader, so a write never meets EPIPE, even
  // after the command has ended. The write end does not block: a full pipe is waited on with a
  // poll, and only while the command lives.
  unread_ = record[0];
  fd_ = record[1];
  said_ = said[0];
  told_ = told[0];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  fcntl(said_, F_SETFL, fcntl(said_, F_GETFL) | O_NONBLOCK);
  fcntl(told_, F_SETFL, fcntl(told_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  startedMs_ = nowMs();
  noted_ = false;
  watchKeys_ = false;
  reaped_ = false;
  status_ = 0;
  return true;
}

void Printer::reap() {
  if (reaped_) return;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child_, &status, WNOHANG);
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

void Printer::FirstLine::keep(const std::uint8_t* from, std::size_t count) {
  for (std::size_t i = 0; i < count && !complete; ++i) {
    const std::uint8_t b = from[i];
    if (b == kLF) {
      while (length > 0 && bytes[length - 1] == kCR) --length;
      complete = length > 0;  // empty lines come before the first real one
      continue;
    }
    if (length < sizeof bytes) bytes[length++] = b;
  }
}

void Printer::readOutput(int& fd, FirstLine& line) {
  while (fd >= 0) {
    const ssize_t n = read(fd, scratch_, sizeof scratch_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    if (n == 0) {       // every writer has closed it
      close(fd);
      fd = -1;
      return;
    }
    line.keep(scratch_, static_cast<std::size_t>(n));
  }
}

void Printer::readSaid() {
  readOutput(said_, saidLine_);
  readOutput(told_, toldLine_);
}

bool Printer::waitCommand(bool forWrite) {
  for (;;) {
    readSaid();
    reap();
    if (reaped_) return !forWrite;
    pollfd own[3];
    nfds_t count = 0;
    int dataAt = -1;
    if (said_ >= 0) own[count++] = pollfd{said_, POLLIN, 0};
    if (told_ >= 0) own[count++] = pollfd{told_, POLLIN, 0};
    if (forWrite) {
      dataAt = static_cast<int>(count);
      own[count++] = pollfd{fd_, POLLOUT, 0};
    }
    // A signal that ends the program ends the command first; the program goes after it.
    const PrintFailure why = waitForJob(own, count, kLookMs);
    if (why != PrintFailure::None) {
      stopCommand(why);
      return false;
    }
    if (dataAt >= 0 && own[dataAt].revents != 0) return true;
  }
}

void Printer::drain() {
  std::size_t done = 0;
  while (done < used_ && !writeFailed_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR && signals::interrupted() == 0) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!waitCommand(true)) writeFailed_ = true;
    } else {
      writeFailed_ = true;
    }
  }
  used_ = 0;
}

void Printer::finishCommand() {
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
  // lp says "No default destination" both when none is set and when the scheduler is down.
  if (printSystem_ && failure_ == PrintFailure::ExitStatus && schedulerNotRunning()) {
    failure_ = PrintFailure::SchedulerDown;
  }
}

void Printer::closeCommand() {
  if (fd_ >= 0 && child_ > 0) {
    close(fd_);
    fd_ = -1;
  }
  if (unread_ >= 0) close(unread_);
  if (said_ >= 0) close(said_);
  if (told_ >= 0) close(told_);
  unread_ = -1;
  said_ = -1;
  told_ = -1;
  child_ = -1;
}

std::size_t Printer::lineToShiftJis(const FirstLine& line, std::uint8_t* into) {
  if (saidConversion_ == kNoConversion) {
    const std::size_t n = line.length < kPrintDetailBytes ? line.length : kPrintDetailBytes;
    memcpy(into, line.bytes, n);
    return n;
  }
  iconv(saidConversion_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(line.bytes));
  std::size_t inLeft = line.length;
  char* out = reinterpret_cast<char*>(into);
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
  return kPrintDetailBytes - outLeft;
}

}  // namespace mokuji
