// Every signal handler of the program, in one place.
//
// A handler does only what is safe in a handler, and never waits: it sets a flag, restores the
// terminal, writes without waiting (what a stalled terminal does not take is dropped), sends a
// signal, or re-raises its own.
//
// Every signal whose default action ends the process is caught (the faults, the real-time
// signals, SIGUSR1, SIGALRM and the rest alike) and ends the program the way SIGTERM does, with
// the status 128 + n that its default action gives; SIGXFSZ is ignored, so that a write past the
// file size limit fails (EFBIG) and is reported like any failed write. A signal ignored by
// whoever started the program (nohup, a background job) stays ignored, and one that a runtime
// took before main (a sanitizer's fault handlers) is left to it.
//
// The dialogue: a signal ends the program at once (the terminal's modes restored first, then its
// screen ended and the descriptors' flags put back, then the signal re-raised with its default
// action), except while a print command runs: then the handler only notes the signal and sends the
// command's process group SIGTERM; the print wait ends the command as always (SIGTERM, a grace
// period, SIGKILL), and the program then ends by the signal (interrupted()). A fault (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, and SIGABRT, SIGTRAP, SIGSYS, which a program may raise on itself) cannot
// wait for that: the command gets SIGTERM and the program ends at once. Ctrl-Z restores the
// terminal and stops; after SIGCONT the key loop takes the terminal again and the screen is drawn
// again, as after a resize (SIGWINCH).
//
// The batch search: a signal notes that the run is to end and makes the standard descriptors
// non-blocking, so that no read or write can wait any more; the run stops where it is, writes what
// the output still takes, and main ends the program by the signal.
#pragma once

#include <poll.h>
#include <sys/types.h>

namespace mokuji::signals {

// The handlers above; in the dialogue a SIGPIPE that the program's own write raised is passed
// over (a printer or screen that stops reading is a failed write, not the end), and SIGCHLD is at
// its default (a print command's status must be collectable). With `rawTerminal`, also the stop,
// continue and resize handling.
void installDialogueHandlers(bool rawTerminal);
void installBatchHandlers();

// The signal that is to end the program, or 0.
int interrupted();

// The print command that a signal must end before the program goes (0: none). Set with the
// signals held off between its start and this call.
void setPrintJob(pid_t leader);
// Holds off (or lets in again) every signal that ends the program, except the faults, which only
// the program's own code raises: around the start of a print command, and around a write to a
// file printer, so that a printout is written whole.
void holdOff(bool hold);
// In a forked print command before its exec: SIGPIPE and SIGXFSZ as the program found them.
// Async-signal-safe.
void resetForCommand();

// poll() with the signals that end the program let in for the wait alone, so that one arriving
// at any moment before or during the wait ends it: returns -1 with errno EINTR at once when one has
// arrived (interrupted() says which). timeoutMs -1 waits without a limit.
int pollLettingSignalsIn(pollfd* fds, nfds_t count, int timeoutMs);

// Whether the program was continued since the last call: the caller re-enters raw mode and
// redraws.
bool takeResumed();
// Whether the terminal was resized (SIGWINCH) since the last call: the caller redraws.
bool takeResized();

// Ends the program by the signal, with its default action: the way out of main after a session
// that a signal ended, once the terminal is restored. Puts the standard descriptors' flags back
// first. Does not return.
[[noreturn]] void endBy(int signal);

}  // namespace mokuji::signals
