// The machine as the program sees it: console output, keys, one data file, the printer and the
// end of the program.
//
// Everything above this layer speaks Shift-JIS and knows nothing of terminals, locales, signals or
// processes. The program has one implementation, PosixPlatform (a real terminal or a pipe, files, a
// spooler command or a file as the printer); the tests drive another, ScriptedPlatform (keys from
// a script, every screen and printer byte captured, files held in memory), in tests/support/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// How console bytes are to be taken. Messages are the program's own fixed texts and carry the
// escape sequences that position the cursor. Data is text from outside (records, keywords, typed
// echo): only CR, LF and BEL of its control bytes act; every other control byte is shown as a
// one-column stand-in, so that an index file can never send the terminal a command.
enum class OutputKind : std::uint8_t { Message, Data };

// What readKeyByte delivers besides byte values.
inline constexpr int kUnrepresentableKey = -1;  // a typed character Shift-JIS cannot hold

// Where a file name came from. A name from the command line is opened byte for byte; one typed at
// the parameter prompt is Shift-JIS and is converted to the locale's encoding first.
enum class NameOrigin : std::uint8_t { CommandLine, Typed };

// Why a print job did not go out.
enum class PrintFailure : std::uint8_t {
  None,
  NoPrinter,   // there is no printer to print to
  NotOpened,   // the file or device could not be opened
  NotWritten,  // a write to the file or device failed
  NotStarted,  // the print command could not be started
  NotAllRead,  // the print command ended without reading the whole record
  ExitStatus,  // the print command exited with a status other than 0 (in `number`)
  Signal,      // the print command was ended by a signal (in `number`)
  TimedOut,    // the print command ran past the time limit and was ended
  Cancelled,   // a key cancelled the print command
};

inline constexpr std::size_t kPrintDetailBytes = 160;

// The outcome of a print job.
struct PrintResult {
  PrintFailure failure = PrintFailure::None;
  int number = 0;
  // What the printer said about the failure in its own words: the first line the print command
  // wrote to its standard error, or the system's reason for a file that failed. Shift-JIS, no
  // line end, possibly empty; control bytes are left in for the screen to show as stand-ins.
  std::uint8_t detail[kPrintDetailBytes] = {};
  std::size_t detailLength = 0;
  // The job went to the print system without a converter that can lay out Japanese text, and
  // this has not been said yet: the user is told once.
  bool converterMissing = false;

  bool ok() const { return failure == PrintFailure::None; }
};

// Reading an open data file: all the scan, narrowing and browsing need of the machine. read
// returns the number of bytes read (0 at the end) or -1 on failure; seek positions from the start
// of the file for the next read.
class FileReader {
 public:
  [[nodiscard]] virtual long readFile(int handle, std::uint8_t* buffer, std::size_t count) = 0;
  [[nodiscard]] virtual bool seekFile(int handle, std::uint64_t offset) = 0;

 protected:
  ~FileReader() = default;
};

class Platform : public FileReader {
 public:
  virtual ~Platform() = default;

  // Console. Writes report nothing to their callers.
  virtual void writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) = 0;

  // Waits for the next key and returns its Shift-JIS byte (0-255): a typed two-byte character
  // arrives as two calls, lead byte first; Enter is CR. Returns kUnrepresentableKey for a typed
  // character that Shift-JIS cannot hold. When the input has ended it does not return: it ends the
  // program with kExitEndOfInput.
  [[nodiscard]] virtual int readKeyByte() = 0;

  // Data file. open returns a handle (>= 0) or -1; only regular files open, and only the file
  // opened last can be read (FileReader).
  [[nodiscard]] virtual int openFile(const std::uint8_t* name, std::size_t length,
                                     NameOrigin origin) = 0;

  // Printer. A job is one printed record: begin, any number of writes, end. write reports whether
  // these bytes were accepted; endJob reports whether the whole job went out and, when not, why.
  // `waitNote` is a message the platform shows once the job has kept the program waiting for a
  // while; from then on a key cancels the job.
  virtual void beginPrintJob(const std::uint8_t* waitNote, std::size_t noteLength) = 0;
  [[nodiscard]] virtual bool writePrinter(const std::uint8_t* bytes, std::size_t count) = 0;
  [[nodiscard]] virtual PrintResult endPrintJob() = 0;

  // Ends the program with the exit code. The POSIX platform restores the terminal and exits; the
  // scripted one throws ProgramEnded, which its test catches.
  [[noreturn]] virtual void terminate(int code) = 0;
};

// Exit statuses of the program.
inline constexpr int kExitDeclined = 78;    // the user declined a new search
inline constexpr int kExitEndOfInput = 3;   // standard input ended while a key or line was awaited
inline constexpr int kExitUsage = 2;        // unknown option or bad option value
inline constexpr int kExitCannotStart = 1;  // the terminal or the encodings could not be set up

}  // namespace mokuji
