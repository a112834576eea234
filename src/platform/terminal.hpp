// The terminal's modes, and leaving the terminal as it was found.
//
// While the program runs the terminal is raw: no echo, no line editing, no output processing,
// Enter as CR, no flow control, but Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning. Every way out
// restores the saved modes (the normal end in main, the signal handlers in signals.cpp).
//
// When the screen is a terminal, every way out also ends the screen: once the modes are back, the
// cursor goes to the start of the last line (24, or the terminal's last when it has more), which
// is erased, and a CR LF follows, so that the shell's prompt starts on a fresh line under the
// screen. A screen that is no terminal gets none of it.
//
// The state lives in this file's statics because the signal handlers need it.
#pragma once

#include <cstdint>
#include <string>

namespace mokuji::terminal {

// How the last bytes (the attributes reset, the end of the screen) go out: waiting while the
// terminal is slow to take them (the normal end), or without waiting, what it does not take at
// once dropped (a signal handler, and a program that a signal is ending).
enum class Waiting : std::uint8_t { Wait, DontWait };

// Saves the modes of the terminal on `fd` and makes it raw. Returns false with a reason.
bool enterRawMode(int fd, std::string& error);

// Makes the terminal raw again after the program was stopped and continued.
void reenterRawMode();

// Puts back the saved modes; does nothing when the terminal is not raw. Async-signal-safe.
void restore();

// Makes the way out end the screen on `fd` when `fd` is a terminal.
void endScreenOnExit(int fd);

// The terminal's rows, as last measured: the screen ends on the last of them (on line 24 when it
// has fewer).
void setScreenRows(unsigned rows);

// The last step before the program ends: restore(), then the end of the screen (once).
// Async-signal-safe.
void leave(Waiting waiting);

// Whether the screen may have been given display attributes (marked matches): then every way the
// program ends writes SGR 0 to standard output before the modes are restored. (Ctrl-Z needs none:
// output stops only between whole marks.)
void resetAttributesOnExit(bool reset);
// Writes SGR 0 when resetAttributesOnExit asked for it. Async-signal-safe.
void resetAttributes(Waiting waiting);

}  // namespace mokuji::terminal
