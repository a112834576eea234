// The signal handlers and the flags they set.
#include "platform/signals.hpp"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal.hpp"

namespace mokuji::signals {

namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kBatchSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t pending = 0;
volatile sig_atomic_t printJob = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resized = 0;

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking key read returns with EINTR
  sigaction(signal, &action, nullptr);
}

bool ignoredAtStart(int signal) {
  struct sigaction old;
  return sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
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
  const pid_t job = printJob;
  if (job > 0) {
    // The print wait ends the command and then the program.
    if (pending == 0) pending = signal;
    const int savedErrno = errno;
    killpg(job, SIGTERM);
    kill(job, SIGTERM);
    errno = savedErrno;
    return;
  }
  terminal::resetAttributes();
  terminal::leave();
  raiseDefault(signal);
}

void onInterrupt(int signal) {
  if (pending == 0) pending = signal;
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

}  // namespace

void installDialogueHandlers(bool rawTerminal) {
  setHandler(SIGPIPE, SIG_IGN);
  setHandler(SIGCHLD, SIG_DFL);
  for (int signal : kFatalSignals) {
    if (!ignoredAtStart(signal)) setHandler(signal, onFatalSignal);
  }
  if (rawTerminal) {
    if (!ignoredAtStart(SIGTSTP)) setHandler(SIGTSTP, onStop);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
  }
}

void installBatchHandlers() {
  for (int signal : kBatchSignals) setHandler(signal, onInterrupt);
}

int interrupted() { return pending; }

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

bool takeResized() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

void endBy(int signal) {
  raiseDefault(signal);
  // Only a signal whose default action does not end the program comes here.
  std::_Exit(128 + signal);
}

}  // namespace mokuji::signals
