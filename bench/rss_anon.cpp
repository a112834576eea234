// The benchmark's memory meter: runs a command and writes to FILE the most anonymous memory it
// held (RssAnon, in KiB) and its peak resident size (VmHWM, KiB), as "RSSANON HWM".
//
// The kernel keeps a peak only of the whole resident size, which counts file pages too (the
// program, its libraries, and mapped data files, which are the page cache and not the program's
// own). So RssAnon is sampled from /proc/PID/status every 200 microseconds while the command runs,
// and read once more as it exits: the command runs traced (ptrace), and the exit event stops it
// while all of its memory is still there.
//   rss_anon FILE COMMAND [ARG]...    exit status: the command's (128 + N after signal N)
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr useconds_t kSampleMicroseconds = 200;

struct Figures {
  long rssAnon = -1;  // KiB
  long hwm = -1;
};

// The figures of /proc/PID/status now; -1 for those it does not show (a process that is gone).
Figures read(pid_t pid) {
  Figures f;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) f.rssAnon = std::strtol(line.c_str() + 8, nullptr, 10);
    if (line.rfind("VmHWM:", 0) == 0) f.hwm = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return f;
}

void keepLargest(Figures& most, const Figures& now) {
  if (now.rssAnon > most.rssAnon) most.rssAnon = now.rssAnon;
  if (now.hwm > most.hwm) most.hwm = now.hwm;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: rss_anon FILE COMMAND [ARG]...\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("rss_anon: fork");
    return 2;
  }
  if (pid == 0) {
    // Stopped before exec, so that the parent sets its options before the command runs.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    std::fputs("rss_anon: the command did not start\n", stderr);
    return 2;
  }
  const bool traced = ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                             PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) == 0;
  if (!traced) std::fputs("rss_anon: no exit event (ptrace refused): sampling only\n", stderr);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);

  Figures most;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0) {
      keepLargest(most, read(pid));
      usleep(kSampleMicroseconds);
      continue;
    }
    if (got < 0) {
      std::perror("rss_anon: waitpid");
      return 2;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    const int event = status >> 16;
    int signal = 0;
    if (event == PTRACE_EVENT_EXIT) {
      keepLargest(most, read(pid));
    } else if (event == 0 && WSTOPSIG(status) != SIGTRAP) {
      signal = WSTOPSIG(status);  // a signal for the command: deliver it
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fprintf(out, "%ld %ld\n", most.rssAnon, most.hwm) < 0 ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
