// Every signal handler of the program, in one place.
//
// A handler does only what is safe in a handler: it sets a flag, restores the terminal, sends a
// signal, or re-raises its own. The main path acts on the flags.
//
// The dialogue: SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at once (the terminal
// restored and its screen ended, then the signal re-raised with its default action), except while
// a print command runs: then the handler only notes the signal and sends the command's process
// group SIGTERM; the print wait ends the command as always (SIGTERM, a grace period, SIGKILL), and
// the program then ends by the signal (interrupted()). Ctrl-Z restores the terminal and stops;
// after SIGCONT the key loop takes the terminal again and the screen is drawn again, as after a
// resize (SIGWINCH).
//
// The batch search: SIGINT, SIGTERM and SIGHUP only note that the run is to end; it stops at a line
// boundary, writes what it has, and main ends the program by the signal.
//
// A signal ignored by whoever started the program (nohup, a background job) stays ignored.
#pragma once

#include <sys/types.h>

namespace mokuji::signals {

// SIGPIPE ignored (a printer command that stops reading is a failed write, not the end), SIGCHLD
// at its default (a print command's status must be collectable), and the handlers above. With
// `rawTerminal`, also the stop, continue and resize handling.
void installDialogueHandlers(bool rawTerminal);
void installBatchHandlers();

// The signal that is to end the program, or 0.
int interrupted();

// The print command that a fatal signal must end before the program goes (0: none). Set with the
// fatal signals blocked between its start and this call.
void setPrintJob(pid_t leader);
// Blocks or unblocks the fatal signals (around the start of a print command).
void blockFatalSignals(bool block);

// Whether the program was continued since the last call: the caller re-enters raw mode and
// redraws.
bool takeResumed();
// Whether the terminal was resized (SIGWINCH) since the last call: the caller redraws.
bool takeResized();

// Ends the program by the signal, with its default action: the way out of main after a session
// that a signal ended, once the terminal is restored. Does not return.
[[noreturn]] void endBy(int signal);

}  // namespace mokuji::signals
