// Raw mode, its restoration on every way out, and the signal handlers that see to it.
#include "platform/terminal.hpp"

#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "platform/job_group.hpp"

namespace mokuji::terminal {

namespace {

int ttyFd = -1;
struct termios saved;
struct termios raw;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t resumed = 0;
// The terminal the screen is drawn on, until its end is written; -1 when there is none.
volatile sig_atomic_t screenFd = -1;

// The cursor to line 24, column 1; the line erased; the prompt's fresh line.
constexpr char kScreenEnd[] = "\x1b[24;1H\x1b[K\r\n";

volatile sig_atomic_t printJob = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t attributesUsed = 0;
volatile sig_atomic_t resized = 0;

// With SIGTTOU blocked a process outside the foreground may still set the modes, so a program
// ended while in the background does not stop again on its way out.
void setModes(const struct termios& modes) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  while (tcsetattr(ttyFd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking key read returns with EINTR
  sigaction(signal, &action, nullptr);
}

// Re-raises the signal with its default action once the handler's mask no longer holds it.
void raiseDefault(int signal) {
  setHandler(signal, SIG_DFL);
  raise(signal);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void onFatalSignal(int signal) {
  resetAttributes();
  restore();
  const pid_t job = printJob;
  if (job > 0) {
    printJob = 0;
    bool reaped = false;
    int status = 0;
    job_group::end(job, reaped, status);
  }
  leave();
  raiseDefault(signal);
}

void onStop(int signal) {
  const int savedErrno = errno;
  restore();
  raiseDefault(signal);  // stops here until SIGCONT
  setHandler(SIGTSTP, onStop);
  // Also when the system dropped the stop (a process group without a job-control shell above
  // it): the terminal was given back either way and must be taken again.
  resumed = 1;
  errno = savedErrno;
}

void onContinue(int) { resumed = 1; }

void onResize(int) { resized = 1; }

}  // namespace

bool enterRawMode(int fd, std::string& error) {
  if (tcgetattr(fd, &saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return false;
  }
  raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ttyFd = fd;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + strerror(errno);
    return false;
  }
  rawActive = 1;
  return true;
}

void reenterRawMode() {
  if (ttyFd < 0) return;
  // Not through setModes: a program continued in the background must wait for the foreground
  // before it takes the terminal again.
  while (tcsetattr(ttyFd, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
  rawActive = 1;
}

void restore() {
  if (rawActive == 0) return;
  rawActive = 0;
  const int savedErrno = errno;
  setModes(saved);
  errno = savedErrno;
}

void endScreenOnExit(int fd) { screenFd = isatty(fd) == 1 ? fd : -1; }

void leave() {
  restore();
  const int fd = screenFd;
  if (fd < 0) return;
  screenFd = -1;
  const int savedErrno = errno;
  const char* bytes = kScreenEnd;
  std::size_t count = sizeof kScreenEnd - 1;
  // A screen that takes no more (a hang-up, a full non-blocking terminal) is left as it is.
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  errno = savedErrno;
}

void resetAttributesOnExit(bool reset) { attributesUsed = reset ? 1 : 0; }

void resetAttributes() {
  if (attributesUsed == 0) return;
  const int savedErrno = errno;
  static const char kReset[] = "\x1b[0m";
  for (size_t done = 0; done < sizeof kReset - 1;) {
    const ssize_t n = write(STDOUT_FILENO, kReset + done, sizeof kReset - 1 - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  errno = savedErrno;
}

void installSignalHandlers(bool rawTerminal) {
  setHandler(SIGPIPE, SIG_IGN);
  setHandler(SIGCHLD, SIG_DFL);
  // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    if (signal == SIGTSTP && !rawTerminal) continue;
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    setHandler(signal, signal == SIGTSTP ? onStop : onFatalSignal);
  }
  if (rawTerminal) {
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
  }
}

bool takeResized() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

void setPrintJob(pid_t leader) { printJob = leader; }

void blockFatalSignals(bool block) {
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int signal : kFatalSignals) sigaddset(&fatal, signal);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &fatal, nullptr);
}

bool takeResumed() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

}  // namespace mokuji::terminal
