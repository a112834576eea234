// Descriptors 0, 1 and 2 as the program found them, and leaving them so.
//
// A descriptor the program was started without is opened on /dev/null before anything else is
// opened, so that no file the program opens can take its number (an index file read as keys, a
// printout written to the screen). That it was closed is remembered: the batch search still fails
// on a closed standard output or a closed standard input given as "-", as it always did.
//
// Standard input, output and error usually share their open file description with the shell and
// whatever else runs on the terminal, so the non-blocking flag set on one of them is everybody's.
// The program sets it only on its way out (stopBlocking, so that nothing it still writes or reads
// can wait) and for single writes from a signal handler; every way out puts the flags back as they
// were found.
#pragma once

#include <cstddef>

namespace mokuji::standard_streams {

// Opens /dev/null on each of 0, 1 and 2 that is not open, and keeps the file status flags of the
// three. The first thing the program does.
void check();

// Whether the descriptor (0, 1 or 2) was closed when the program started.
bool closedAtStart(int fd);

// Makes 0, 1 and 2 non-blocking: the program is ending, and nothing may wait on a stalled reader
// or writer any more. Async-signal-safe.
void stopBlocking();

// Writes the bytes once without waiting (non-blocking for this write alone): what the descriptor
// takes goes out, the rest is dropped. Async-signal-safe.
void writeWithoutWaiting(int fd, const char* bytes, std::size_t count);

// Puts the file status flags of 0, 1 and 2 back as check() found them. Async-signal-safe.
void restoreFlags();

}  // namespace mokuji::standard_streams
