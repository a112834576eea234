// The printer: a file opened at the first print, or a command started for every job.
#include "platform/printer.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mokuji {

namespace {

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

}  // namespace

void Printer::Sink::put(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (printer_.used_ == sizeof printer_.buffer_) printer_.drain();
    printer_.buffer_[printer_.used_++] = bytes[i];
  }
}

bool Printer::setUp(const std::string& target, Encoding encoding, std::string& error) {
  if (!stream_.setUp(encoding, error)) return false;
  if (target.empty()) {
    kind_ = onPath("lp") ? Kind::Command : Kind::None;
    target_ = kind_ == Kind::Command ? "lp" : "";
  } else if (target[0] == '|') {
    kind_ = Kind::Command;
    target_ = target.substr(1);
  } else {
    kind_ = Kind::File;
    target_ = target;
  }
  return true;
}

void Printer::beginJob() {
  if (started_) (void)endJob();
  stream_.reset();
  started_ = false;
  ready_ = false;
  failed_ = false;
}

bool Printer::startJob() {
  switch (kind_) {
    case Kind::None:
      return false;
    case Kind::File:
      // Kept for the run once open; a printer that could not be opened is tried again next time.
      if (fd_ < 0) {
        do {
          // Not blocking, so that a FIFO with no reader fails the print instead of hanging.
          fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      }
      return fd_ >= 0;
    case Kind::Command:
      break;
  }

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    setpgid(0, 0);
    dup2(pipeFds[0], STDIN_FILENO);
    fcntl(STDIN_FILENO, F_SETFD, 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", target_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so the group exists before any Ctrl-C can reach it
  // Our read end means a write never meets EPIPE, so writes do not block: a full pipe is waited
  // on while the command lives.
  unread_ = pipeFds[0];
  fd_ = pipeFds[1];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  reaped_ = false;
  childOk_ = false;
  return true;
}

bool Printer::reap(bool wait) {
  if (reaped_) return childOk_;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child_, &status, wait ? 0 : WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return false;  // still running
  reaped_ = true;
  childOk_ = waited == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return childOk_;
}

bool Printer::waitWritable() {
  for (;;) {
    pollfd ready{fd_, POLLOUT, 0};
    const int polled = poll(&ready, 1, 50);
    if (polled > 0) return true;
    if (polled < 0 && errno != EINTR) return false;
    (void)reap(false);
    if (reaped_) return false;  // nobody will read the rest
  }
}

bool Printer::drain() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && child_ > 0 && waitWritable()) continue;
    if (n <= 0) {
      writeFailed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return !writeFailed_;
}

bool Printer::write(const std::uint8_t* bytes, std::size_t count) {
  if (!started_) {
    started_ = true;
    ready_ = startJob();
    if (!ready_) failed_ = true;
  }
  if (!ready_) return false;
  writeFailed_ = false;
  Sink sink(*this);
  stream_.write(bytes, count, OutputKind::Data, sink);
  drain();
  if (writeFailed_) failed_ = true;
  return !writeFailed_;
}

bool Printer::endJob() {
  if (ready_) {
    writeFailed_ = false;
    Sink sink(*this);
    stream_.endCharacter(sink);
    drain();
    if (writeFailed_) failed_ = true;
  }
  bool ok = !failed_;
  if (child_ > 0) {
    close(fd_);
    fd_ = -1;
    ok = reap(true) && ok;
    int left = 0;
    if (ioctl(unread_, FIONREAD, &left) != 0 || left > 0) ok = false;  // stopped reading early
    close(unread_);
    unread_ = -1;
    child_ = -1;
  }
  started_ = false;
  ready_ = false;
  failed_ = false;
  return ok;
}

}  // namespace mokuji
