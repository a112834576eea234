// Running the real program: through pipes, or in a pseudo-terminal, with every read bounded by a
// deadline so that a hang fails the test instead of stalling the run.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temp_dir.hpp"

namespace mokuji::testing {

// A small index of periodical 2: CR LF lines of eight comma-separated Shift-JIS fields.
inline const std::string kFixtureIndex =
    "1990,4,\x8c\x9f\x8d\xf5\x82\xcc\x8a\xee\x91\x62,\x95\x9b\x91\xe8,\x8b\x4c\x8e\x96,12,4,"
    "\x8e\x52\x93\x63\r\n"
    "1991,10,\xba\xdd\xcb\xdf\xad\xb0\xc0,sub,\x98\x41\x8d\xda,30,2,Suzuki\r\n";

inline constexpr int kDeadlineMs = 3000;

// Arguments after the program's name, and the whole environment of the run.
struct Invocation {
  std::vector<std::string> args;
  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin", "TERM=xterm"};
  std::string directory;
  rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes, as `ulimit -f` sets it in blocks
};

// The raw wait status, or -1 when the program did not end in time (it is then killed).
inline int waitForExit(pid_t pid, int timeoutMs = kDeadlineMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
}

// The exit code, or 128 + the signal for a program ended by a signal, or -1 for no end in time.
inline int exitCode(int status) {
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reads what arrives within timeoutMs; stops early once `until` has arrived (when not empty).
// Returns false when `until` did not arrive.
inline bool readFor(int fd, std::string& into, std::string_view until, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!until.empty() && into.find(until) != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return until.empty();
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return until.empty();
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return until.empty() || into.find(until) != std::string::npos;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

inline void writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Options put before every invocation's own, one word each (separated by spaces), when the
// tests run with this variable in their environment: the whole suite again with the program
// changed by an option (see literal_keywords_test.cpp).
inline constexpr const char* kExtraOptionsVariable = "MOKUJI_TEST_EXTRA_OPTIONS";

// In the child: the directory, no core files, then the program.
[[noreturn]] inline void execProgram(const Invocation& run) {
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (run.fileSizeLimit != RLIM_INFINITY) {
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = run.fileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &size);
  }
  std::vector<std::string> extra;
  if (const char* options = getenv(kExtraOptionsVariable); options != nullptr) {
    for (std::string_view rest = options; !rest.empty();) {
      const std::size_t space = std::min(rest.find(' '), rest.size());
      if (space > 0) extra.emplace_back(rest.substr(0, space));
      rest.remove_prefix(std::min(space + 1, rest.size()));
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(MOKUJI_BINARY));
  for (const std::string& a : extra) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : run.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(MOKUJI_BINARY, argv.data(), envp.data());
  _exit(127);
}

// Starts the program with `in`, `out` and `err` as its descriptors 0, 1 and 2 (-1: closed), and
// every signal at its default and let in, as a shell's foreground job has them.
inline pid_t spawn(const Invocation& run, int in, int out, int err) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int from[3] = {in, out, err};
  int moved[3];
  for (int i = 0; i < 3; ++i) moved[i] = from[i] < 0 ? -1 : fcntl(from[i], F_DUPFD, 10);
  for (int i = 0; i < 3; ++i) {
    if (moved[i] < 0) {
      close(i);
    } else {
      dup2(moved[i], i);
    }
  }
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execProgram(run);
}

struct PipedResult {
  int code = -1;  // exitCode()
  std::string out;
  std::string err;
};

// Runs the program with `keys` as its whole standard input, and collects what it writes.
inline PipedResult runPiped(const Invocation& run, std::string_view keys) {
  int in[2];
  int out[2];
  int err[2];
  PipedResult result;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execProgram(run);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  writeAllTo(in[1], keys);
  close(in[1]);
  readFor(out[0], result.out, "", kDeadlineMs);  // to the end of output or the deadline
  readFor(err[0], result.err, "", 200);
  close(out[0]);
  close(err[0]);
  result.code = exitCode(waitForExit(pid));
  return result;
}

// The program on pipes, its keys written a part at a time, so that a test can act between them.
class PipedProgram {
 public:
  explicit PipedProgram(const Invocation& run) {
    if (pipe(in_) != 0 || pipe(out_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in_[0], STDIN_FILENO);
      dup2(out_[1], STDOUT_FILENO);
      close(in_[1]);
      close(out_[0]);
      execProgram(run);
    }
    close(in_[0]);
    close(out_[1]);
  }
  ~PipedProgram() {
    if (in_[1] >= 0) close(in_[1]);
    if (out_[0] >= 0) close(out_[0]);
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  void type(std::string_view keys) { writeAllTo(in_[1], keys); }
  // What arrived since the last call, once `until` is among it.
  bool readUntil(std::string_view until, std::string& got, int timeoutMs = kDeadlineMs) {
    got.clear();
    return readFor(out_[0], got, until, timeoutMs);
  }
  pid_t pid() const { return pid_; }

  // Ends the input, collects the rest of the output and returns the exit code.
  int finish(std::string& rest, int timeoutMs = kDeadlineMs) {
    close(in_[1]);
    in_[1] = -1;
    rest.clear();
    readFor(out_[0], rest, "", timeoutMs);
    return exitCode(waitForExit(pid_, timeoutMs));
  }

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// How the program meets its terminal: keys and screen on one, the screen on a second one (so
// that it can still be read after the first hangs up), or the keys from /dev/null.
enum class Wiring { OneTerminal, ScreenOnASecondTerminal, KeysFromNull };

// The program in a pseudo-terminal, its controlling terminal, of 80 x 24 unless given another
// size. The test keeps the terminals' own ends open, so their modes can be read before, during
// and after the run, and what the program wrote can be read after it ended.
class PtySession {
 public:
  explicit PtySession(const Invocation& run, Wiring wiring = Wiring::OneTerminal,
                      unsigned short rows = 24, unsigned short columns = 80) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    if (wiring == Wiring::ScreenOnASecondTerminal &&
        openpty(&screenMaster_, &screenSlave_, nullptr, nullptr, &size) != 0) {
      return;
    }
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(126);
      if (wiring == Wiring::ScreenOnASecondTerminal) {
        close(screenMaster_);
        if (dup2(screenSlave_, STDOUT_FILENO) < 0) _exit(126);
        close(screenSlave_);
      }
      if (wiring == Wiring::KeysFromNull) {
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, STDIN_FILENO) < 0) _exit(126);
        close(null);
      }
      execProgram(run);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && status_ == -2) waitForExit(pid_, 0);
    for (int fd : {master_, slave_, screenMaster_, screenSlave_}) {
      if (fd >= 0) close(fd);
    }
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void type(std::string_view keys) { writeAllTo(master_, keys); }
  // Everything that arrived since the last call, once `until` is among it; false if it never
  // came within the deadline.
  bool readUntil(std::string_view until, std::string& got, int timeoutMs = kDeadlineMs) {
    got.clear();
    return readFor(screen(), got, until, timeoutMs);
  }
  // What arrives within a quiet spell.
  std::string readQuietly(int ms) {
    std::string got;
    readFor(screen(), got, "", ms);
    return got;
  }

  // Gives the terminal a new size; the program gets SIGWINCH.
  void resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
  }

  termios modesNow() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& modesBefore() const { return before_; }
  // The file status flags of the terminal's open file, which the program shares.
  int terminalFlags() const { return fcntl(slave_, F_GETFL); }

  int waitForEnd() {
    status_ = waitForExit(pid_);
    return exitCode(status_);
  }
  // The keys' terminal goes away.
  void hangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  int screen() const { return screenMaster_ >= 0 ? screenMaster_ : master_; }

  int master_ = -1;
  int slave_ = -1;
  int screenMaster_ = -1;
  int screenSlave_ = -1;
  pid_t pid_ = -1;
  int status_ = -2;
  termios before_{};
};

inline bool sameModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

}  // namespace mokuji::testing
