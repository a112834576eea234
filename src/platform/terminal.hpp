// The terminal's modes and the signals that must leave it as it was found.
//
// While the program runs the terminal is raw: no echo, no line editing, no output processing,
// Enter as CR, no flow control, but Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning. Every way out
// restores the saved modes: the normal end, and SIGINT, SIGTERM, SIGHUP and SIGQUIT, whose
// handlers restore the terminal and re-raise the signal with its default action. Ctrl-Z restores
// the terminal and stops; after SIGCONT the key loop re-enters raw mode and redraws the screen.
// The same handlers end a running print job first (whether or not the terminal is raw), so that
// no print command outlives the program. A resize (SIGWINCH) redraws the screen as well.
//
// When the screen is a terminal, every way out also ends the screen: once the modes are back, the
// cursor goes to the start of the last line (24), which is erased, and a CR LF follows, so that
// the shell's prompt starts on a fresh line under the screen. A screen that is no terminal gets
// none of it.
//
// The state lives in this file's statics because the signal handlers need it.
#pragma once

#include <sys/types.h>

#include <string>

namespace mokuji::terminal {

// Saves the modes of the terminal on `fd` and makes it raw. Returns false with a reason.
bool enterRawMode(int fd, std::string& error);

// Makes the terminal raw again after the program was stopped and continued.
void reenterRawMode();

// Puts back the saved modes; does nothing when the terminal is not raw. Async-signal-safe.
void restore();

// Makes the way out end the screen on `fd` when `fd` is a terminal. Called before
// installSignalHandlers.
void endScreenOnExit(int fd);

// The last step before the program ends: restore(), then the end of the screen (once).
// Async-signal-safe.
void leave();

// Whether the screen may have been given display attributes (marked matches): then every way the
// program ends (the normal end, the fatal signals) writes SGR 0 to standard output before the
// modes are restored. (Ctrl-Z needs none: output stops only between whole marks.)
void resetAttributesOnExit(bool reset);
// Writes SGR 0 when resetAttributesOnExit asked for it. Async-signal-safe.
void resetAttributes();

// SIGPIPE ignored (a printer command that stops reading is a failed write, not the end), SIGCHLD
// at its default (the printer command's status must be collectable) and the fatal signals, which
// end a running print job and the screen. When the terminal is raw, also the stop and resume
// handling above, and the redraw after a resize.
void installSignalHandlers(bool rawTerminal);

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

}  // namespace mokuji::terminal
