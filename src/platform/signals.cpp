// The signal handlers and the flags they set.
#include "platform/signals.hpp"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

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

volatile sig_atomic_t pending = 0;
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

void note(int signal) {
  if (pending == 0) pending = signal;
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
    if (leftAlone(signal)) return;
    setHandler(signal, handler, isFault(signal) && ownStack ? SA_ONSTACK : 0);
    sigaddset(&caught, signal);
  };
  for (int signal : kEnding) take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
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

void installBatchHandlers() { installEnding(onBatchSignal, true); }

int interrupted() { return pending; }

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
  sigset_t open;
  sigprocmask(SIG_BLOCK, &caught, &open);
  if (pending != 0) {
    sigprocmask(SIG_SETMASK, &open, nullptr);
    errno = EINTR;
    return -1;
  }
  timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  const int polled = ppoll(fds, count, timeoutMs < 0 ? nullptr : &wait, &open);
  const int pollError = errno;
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

void endBy(int signal) {
  standard_streams::restoreFlags();
  raiseDefault(signal);
  // Only a signal whose default action does not end the program comes here.
  std::_Exit(128 + signal);
}

}  // namespace mokuji::signals
