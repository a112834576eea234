// Raw mode and its restoration on every way out.
#include "platform/terminal.hpp"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "platform/standard_streams.hpp"

namespace mokuji::terminal {

namespace {

int ttyFd = -1;
struct termios saved;
struct termios raw;
volatile sig_atomic_t rawActive = 0;
// The terminal the screen is drawn on, until its end is written; -1 when there is none.
volatile sig_atomic_t screenFd = -1;

// The cursor to the last line, column 1; the line erased; the prompt's fresh line. A handler may
// read it at any moment, so a new one is written into the copy not in use, which then becomes
// the one in use.
struct ScreenEnd {
  char bytes[24] = "\x1b[24;1H\x1b[K\r\n";
  std::size_t length = 12;
};
ScreenEnd screenEnds[2];
volatile sig_atomic_t screenEndInUse = 0;

volatile sig_atomic_t attributesUsed = 0;

// A screen that takes no more (a hang-up, a full terminal) is left as it is.
void writeLast(int fd, const char* bytes, std::size_t count, Waiting waiting) {
  if (waiting == Waiting::DontWait) {
    standard_streams::writeWithoutWaiting(fd, bytes, count);
    return;
  }
  const int savedErrno = errno;
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  errno = savedErrno;
}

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

void setScreenRows(unsigned rows) {
  if (rows < 24) rows = 24;
  if (rows > 9999) rows = 9999;
  ScreenEnd& spare = screenEnds[1 - screenEndInUse];
  std::size_t used = 0;
  auto add = [&](const char* text) {
    while (*text != '\0') spare.bytes[used++] = *text++;
  };
  add("\x1b[");
  char digits[4];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + rows % 10);
    rows /= 10;
  } while (rows > 0);
  while (count > 0) spare.bytes[used++] = digits[--count];
  add(";1H\x1b[K\r\n");
  spare.length = used;
  screenEndInUse = 1 - screenEndInUse;
}

void leave(Waiting waiting) {
  restore();
  const int fd = screenFd;
  if (fd < 0) return;
  screenFd = -1;
  const ScreenEnd& end = screenEnds[screenEndInUse];
  writeLast(fd, end.bytes, end.length, waiting);
}

void resetAttributesOnExit(bool reset) { attributesUsed = reset ? 1 : 0; }

void resetAttributes(Waiting waiting) {
  if (attributesUsed == 0) return;
  static const char kReset[] = "\x1b[0m";
  writeLast(STDOUT_FILENO, kReset, sizeof kReset - 1, waiting);
}

}  // namespace mokuji::terminal
