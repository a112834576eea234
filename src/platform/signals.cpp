// The signal handlers and the flags they set.
#include "platform/signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

namespace mokuji::signals {

namespace {

// The signals whose default action ends the process, real-time signals aside. SIGXFSZ is not
// among them: it is ignored, so that a write past the size limit fails instead.
constexpr int kEnding[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Raised by the program's own code, or by the program on itself: a handler that returned would
// come back to the same fault, so these end the program at once, print command or not.
constexpr int kFaults[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Lock-free atomics, so that a handler may set them and any thread read them.
std::atomic<int> pending{0};
volatile sig_atomic_t printJob = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resized = 0;

// The signals caught to end the program, and of them those held off around a printout. Filled at
// installation, before any handler can run.
sigset_t caught;
sigset_t heldOff;
// Whether SIGPIPE and SIGXFSZ were ignored when the program started, for a print command.
bool pipeIgnoredAtStart = false;
bool sizeIgnoredAtStart = false;

// A stack of their own for the handlers of the faults, so that a program whose stack has run out
// still restores the terminal.
alignas(16) char faultStack[64 * 1024];

void setHandler(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: a blocking call returns with EINTR
  sigaction(signal, &action, nullptr);
}

// Whether the signal is left as it is: ignored by whoever started the program, or handled by a
// runtime that took it before main (exec leaves nothing else but the default).
bool leftAlone(int signal) {
  struct sigaction old;
  if (sigaction(signal, nullptr, &old) != 0) return true;  // not a signal that can be caught
  return (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
}

bool ignoredAtStart(int signal) {
  struct sigaction old;
  return sigaction(signal, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
         old.sa_handler == SIG_IGN;
}

bool isFault(int signal) {
  for (int fault : kFaults) {
    if (signal == fault) return true;
  }
  return false;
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

// Written to when a signal is noted, never read: every thread that waits in
// pollLettingSignalsIn, whichever thread the signal came to, sees it readable and stops waiting.
int wakeRead = -1;
int wakeWrite = -1;

void note(int signal) {
  int none = 0;
  pending.compare_exchange_strong(none, signal);
  if (wakeWrite >= 0) {
    const char byte = 1;
    (void)!write(wakeWrite, &byte, 1);
  }
}

void endPrintJob() {
  const pid_t job = printJob;
  if (job <= 0) return;
  killpg(job, SIGTERM);
  kill(job, SIGTERM);
}

// The dialogue's way out from a handler: the modes first, then the bytes that end the screen, none
// of which may wait, then the descriptors' flags, then the signal's own end.
void leaveNow(int signal) {
  terminal::restore();
  terminal::resetAttributes(terminal::Waiting::DontWait);
  terminal::leave(terminal::Waiting::DontWait);
  standard_streams::restoreFlags();
  raiseDefault(signal);
}

void onDialogueSignal(int signal) {
  const int savedErrno = errno;
  if (printJob > 0 && !isFault(signal)) {
    // The print wait ends the command and then the program; nothing it writes meanwhile waits.
    note(signal);
    endPrintJob();
    standard_streams::stopBlocking();
    errno = savedErrno;
    return;
  }
  endPrintJob();
  leaveNow(signal);
  errno = savedErrno;
}

// SIGPIPE in the dialogue: one that a write of the program's own raised (a FIFO printer or a
// screen whose reader has gone) is a failed write and nothing more; one sent from outside ends the
// program like any other.
void onDialoguePipe(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  onDialogueSignal(signal);
}

void onBatchSignal(int signal) {
  const int savedErrno = errno;
  if (isFault(signal)) {
    standard_streams::restoreFlags();
    raiseDefault(signal);
  } else {
    note(signal);
    standard_streams::stopBlocking();
  }
  errno = savedErrno;
}

void onStop(int signal) {
  const int savedErrno = errno;
  terminal::restore();
  raiseDefault(signal);  // stops here until SIGCONT
  setHandler(SIGTSTP, onStop);
  // Also when the system dropped the stop (a process group without a job-control shell above
  // it): the terminal was given back either way and must be taken again.
  resumed = 1;
  errno = savedErrno;
}

void onContinue(int) { resumed = 1; }

void onResize(int) { resized = 1; }

// The guarded reads of a mapped file (runGuarded). SIGBUS goes to onBus first, which ends a
// guarded read of the faulting thread by jumping back into runGuarded, and passes every other
// SIGBUS on to the handler the signal had before (busNext): the program's own, a runtime's, or
// the default action.
struct MappedGuard {
  const char* begin;
  const char* end;
  sigjmp_buf landing;
};
// Set only by its own thread, read by its own thread's handler (initial-exec TLS: async-signal-safe
// in the program).
thread_local MappedGuard* guardOfThread = nullptr;
struct sigaction busNext;
std::once_flag busGuardOnce;

void onBus(int signal, siginfo_t* info, void* context) {
  MappedGuard* const guard = guardOfThread;
  const char* const at = info != nullptr ? static_cast<const char*>(info->si_addr) : nullptr;
  if (guard != nullptr && at >= guard->begin && at < guard->end) siglongjmp(guard->landing, 1);
  if ((busNext.sa_flags & SA_SIGINFO) != 0) {
    busNext.sa_sigaction(signal, info, context);
  } else if (busNext.sa_handler != SIG_DFL && busNext.sa_handler != SIG_IGN) {
    busNext.sa_handler(signal);
  } else {
    // The fault comes back as the handler returns, and then ends the program by its default.
    setHandler(signal, SIG_DFL);
  }
}

bool isBusGuard(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onBus;
}

// Puts onBus in front of whatever SIGBUS does now (once it is there, later handlers of the
// program's own go behind it, see installEnding).
void guardBus() {
  struct sigaction current;
  if (sigaction(SIGBUS, nullptr, &current) != 0 || isBusGuard(current)) return;
  busNext = current;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onBus;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | (current.sa_flags & SA_ONSTACK);
  sigaction(SIGBUS, &action, nullptr);
}

// Catches every ending signal that is not left alone with `handler`; SIGXFSZ is ignored.
void installEnding(void (*handler)(int), bool catchPipe) {
  pipeIgnoredAtStart = ignoredAtStart(SIGPIPE);
  sizeIgnoredAtStart = ignoredAtStart(SIGXFSZ);
  sigemptyset(&caught);
  stack_t alternate{};
  alternate.ss_sp = faultStack;
  alternate.ss_size = sizeof faultStack;
  const bool ownStack = sigaltstack(&alternate, nullptr) == 0;
  auto take = [&](int signal) {
    if (signal == SIGPIPE && !catchPipe) return;
    struct sigaction current;
    if (signal == SIGBUS && sigaction(SIGBUS, nullptr, &current) == 0 && isBusGuard(current)) {
      // The guard of mapped reads stays in front; the handler goes behind it, unless a runtime's
      // was there before the guard.
      if ((busNext.sa_flags & SA_SIGINFO) == 0 && busNext.sa_handler == SIG_DFL) {
        memset(&busNext, 0, sizeof busNext);
        busNext.sa_handler = handler;
        sigemptyset(&busNext.sa_mask);
        sigaddset(&caught, signal);
      }
      return;
    }
    if (leftAlone(signal)) return;
    setHandler(signal, handler, isFault(signal) && ownStack ? SA_ONSTACK : 0);
    sigaddset(&caught, signal);
  };
  for (int signal : kEnding) take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
  guardBus();
  setHandler(SIGXFSZ, SIG_IGN);
  heldOff = caught;
  for (int fault : kFaults) sigdelset(&heldOff, fault);
}

}  // namespace

void installDialogueHandlers(bool rawTerminal) {
  setHandler(SIGCHLD, SIG_DFL);
  installEnding(onDialogueSignal, false);
  if (pipeIgnoredAtStart || leftAlone(SIGPIPE)) {
    setHandler(SIGPIPE, SIG_IGN);
  } else {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onDialoguePipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGPIPE, &action, nullptr);
    sigaddset(&caught, SIGPIPE);
    sigaddset(&heldOff, SIGPIPE);
  }
  if (rawTerminal) {
    if (!ignoredAtStart(SIGTSTP)) setHandler(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
  }
}

void installBatchHandlers() {
  // The batch search may wait in several threads at once.
  int wake[2];
  if (wakeWrite < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = wake[0];
    wakeWrite = wake[1];
  }
  installEnding(onBatchSignal, true);
}

int interrupted() { return pending.load(std::memory_order_relaxed); }

void setPrintJob(pid_t leader) { printJob = leader; }

void holdOff(bool hold) { sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &heldOff, nullptr); }

void resetForCommand() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = pipeIgnoredAtStart ? SIG_IGN : SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
  action.sa_handler = sizeIgnoredAtStart ? SIG_IGN : SIG_DFL;
  sigaction(SIGXFSZ, &action, nullptr);
}

int pollLettingSignalsIn(pollfd* fds, nfds_t count, int timeoutMs) {
  constexpr nfds_t kMostPolled = 8;
  sigset_t open;
  sigprocmask(SIG_BLOCK, &caught, &open);
  if (interrupted() != 0) {
    sigprocmask(SIG_SETMASK, &open, nullptr);
    errno = EINTR;
    return -1;
  }
  timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int polled = 0;
  int pollError = 0;
  if (wakeRead < 0 || count >= kMostPolled) {
    polled = ppoll(fds, count, timeoutMs < 0 ? nullptr : &wait, &open);
    pollError = errno;
  } else {
    // The descriptors and, last, the wake pipe: readable once a signal came to another thread.
    pollfd all[kMostPolled + 1];
    for (nfds_t i = 0; i < count; ++i) all[i] = fds[i];
    all[count] = pollfd{wakeRead, POLLIN, 0};
    polled = ppoll(all, count + 1, timeoutMs < 0 ? nullptr : &wait, &open);
    pollError = errno;
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
    if (polled > 0 && all[count].revents != 0) {
      polled = -1;
      pollError = EINTR;
    }
  }
  sigprocmask(SIG_SETMASK, &open, nullptr);
  errno = pollError;
  return polled;
}

bool takeResumed() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

bool takeResized() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

bool runGuarded(const void* begin, std::size_t length, void (*read)(void*), void* context) {
  std::call_once(busGuardOnce, guardBus);
  MappedGuard guard;
  guard.begin = static_cast<const char*>(begin);
  guard.end = guard.begin + length;
  MappedGuard* const outer = guardOfThread;
  // The handler leaves SIGBUS blocked; the jump back restores the mask saved here.
  if (sigsetjmp(guard.landing, 1) != 0) {
    guardOfThread = outer;
    return false;
  }
  guardOfThread = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  read(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guardOfThread = outer;
  return true;
}

void endBy(int signal) {
  standard_streams::restoreFlags();
  raiseDefault(signal);
  // Only a signal whose default action does not end the program comes here.
  std::_Exit(128 + signal);
}

}  // namespace mokuji::signals
