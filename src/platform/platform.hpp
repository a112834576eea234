// The machine as the program sees it: console output, keys, one data file and the printer; and
// how a session ends (Outcome), which main turns into the program's end.
//
// Everything above this layer speaks Shift-JIS and knows nothing of terminals, locales, signals or
// processes. The program has one implementation, PosixPlatform (a real terminal or a pipe, files, a
// spooler command or a file as the printer); the tests drive another, ScriptedPlatform (keys from
// a script, every screen and printer byte captured, files held in memory), in tests/support/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/key_event.hpp"

namespace mokuji {

// How console bytes are to be taken. Messages are the program's own fixed texts and carry the
// escape sequences that position the cursor. Data is text from outside (records, keywords, typed
// echo): only CR, LF and BEL of its control bytes act; every other control byte is shown as a
// one-column stand-in, so that an index file can never send the terminal a command. Data is
// Shift-JIS, as everything above the platform is, except Utf8Data: the text of a UTF-8 index and
// the keywords for it, taken by the same rule (utf8_stand_in.hpp).
enum class OutputKind : std::uint8_t { Message, Data, Utf8Data };

// Where a file name came from: the command line, or typed at the parameter prompt (then the bytes
// are those the terminal sent, see typedForm). Either is opened byte for byte.
enum class NameOrigin : std::uint8_t { CommandLine, Typed };

// Why the data file did not open, for the line that says so. The folder and the name are
// Shift-JIS as the screen would show them (what has no Shift-JIS form is the stand-in); either
// may be cut to its last kShownPathBytes bytes.
inline constexpr std::size_t kShownPathBytes = 4096;

struct OpenFailure {
  // The system's reason in its own words, untranslated (ASCII).
  const char* reason = "";
  // The folder a relative name was looked for in (the working folder); empty for a name from the
  // root, or when the working folder is not known.
  std::uint8_t folder[kShownPathBytes] = {};
  std::size_t folderLength = 0;
  // The name as it was tried.
  std::uint8_t name[kShownPathBytes] = {};
  std::size_t nameLength = 0;
};

// Why a print job did not go out.
enum class PrintFailure : std::uint8_t {
  None,
  NoPrinter,      // no printer was named and the print system's lp is not on the PATH
  SchedulerDown,  // the print system's lp failed, and its scheduler is not running
  NotOpened,      // the file or device could not be opened
  NotWritten,     // a write (or the sync) of the file or device failed; the file was cut back
  NotStarted,     // the print command could not be started
  NotAllRead,     // the print command ended without reading the whole record
  ExitStatus,     // the print command exited with a status other than 0 (in `number`)
  Signal,         // the print command was ended by a signal (in `number`)
  TimedOut,       // the print command ran past the time limit and was ended
  NotTaken,       // the file or device did not take the job within the time limit
  Cancelled,      // a key cancelled the print command or the wait for the file or device
  Interrupted,    // a signal that ends the program arrived while the print command ran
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
  // Of a job that went: the first line the print command wrote to its standard output (lp's
  // "request id is ..."), in Shift-JIS as `detail` is; and whether the job made the printer's
  // file, which did not exist before (said once, at the first print to it).
  std::uint8_t told[kPrintDetailBytes] = {};
  std::size_t toldLength = 0;
  bool madeFile = false;

  bool ok() const { return failure == PrintFailure::None; }
};

// What a file is at a moment: two stamps of one file differ when it was written in between
// (its size or its time of last change moved).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t changedNs = 0;  // the time of the last change, in nanoseconds

  bool operator==(const FileStamp&) const = default;
};

// What the screen says while a print job keeps the program waiting: the print command's note,
// and the note of a file or device that does not take the job (Shift-JIS messages).
struct PrintWaitNotes {
  const std::uint8_t* command = nullptr;
  std::size_t commandLength = 0;
  const std::uint8_t* printer = nullptr;
  std::size_t printerLength = 0;
};

// Bytes of the data file seen where they lie in memory (FileReader::mapFile).
struct MappedBytes {
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  bool toEnd = false;  // the bytes reach the end of the file as it was when they were mapped
};

// Reading an open data file: all the scan, narrowing and browsing need of the machine. read
// returns the number of bytes read (0 at the end) or -1 on failure; seek positions from the start
// of the file for the next read; stamp says what the file is now (false when that cannot be
// said, as for a stream).
//
// A reader may also map a large regular file, so that the scan reads it in place instead of
// copying it into the window: mapFile shows the bytes from an offset on, as many as the reader
// maps at a time but never fewer than kMappedBytesAtLeast unless they reach the end, and they
// stay valid until the next mapFile or readFile or until the file is closed. It returns false
// when the file is not mapped (a stream, a small file, a failure): the caller reads it instead.
// Such bytes may only be read inside readMapped: a file cut short while it is mapped makes a
// read past its new end fault, and readMapped then ends `read` where it stands and returns false
// (from there on the caller reads the file, which says where it ends now).
class FileReader {
 public:
  // A mapping as small as the window would gain nothing; the scan relies on this much.
  static constexpr std::size_t kMappedBytesAtLeast = 65536;

  [[nodiscard]] virtual long readFile(int handle, std::uint8_t* buffer, std::size_t count) = 0;
  [[nodiscard]] virtual bool seekFile(int handle, std::uint64_t offset) = 0;
  [[nodiscard]] virtual bool stampFile(int handle, FileStamp& stamp) = 0;
  [[nodiscard]] virtual bool mapFile(int handle, std::uint64_t offset, MappedBytes& bytes) {
    (void)handle;
    (void)offset;
    (void)bytes;
    return false;
  }
  [[nodiscard]] virtual bool readMapped(void (*read)(void* context), void* context) {
    read(context);
    return true;
  }

 protected:
  ~FileReader() = default;
};

// The size the screens are laid out for, and the one taken when the terminal's is unknown.
inline constexpr unsigned kScreenColumns = 80;
inline constexpr unsigned kScreenRows = 24;

// What the screen is. On a terminal the program shows what only a terminal can use (the record's
// place among the hits, typed text written again after a Backspace); through a pipe every screen
// stays byte for byte as it always was. `colour`: matches are to be marked (the --color choice,
// resolved; never through a pipe unless chosen).
// `fits`: the terminal has at least the 80 columns and 24 lines the screens are laid out for;
// while it has not, line 1 of every screen holds the small-screen note instead. `columns` and
// `rows`: the terminal's size; 80 x 24 through a pipe and whenever nobody knows the size.
struct ScreenTraits {
  bool terminal = false;
  bool colour = false;
  bool fits = true;
  unsigned columns = kScreenColumns;
  unsigned rows = kScreenRows;
};

class Platform : public FileReader {
 public:
  virtual ~Platform() = default;

  // Console. Writes report nothing to their callers.
  virtual void writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) = 0;
  // Clears the screen (ED): a new screen begins. On a terminal too small for the screens the
  // small-screen note follows it.
  virtual void clearScreen() = 0;
  // Between markLineOne(true) and markLineOne(false) the program writes on line 1 (the hit's
  // place): a redraw while the terminal is too small leaves those bytes out.
  virtual void markLineOne(bool on) = 0;
  [[nodiscard]] virtual ScreenTraits screenTraits() const = 0;
  // The message (Shift-JIS, positioned on line 1) that a terminal too small for the screens shows
  // after every screen clear, and again when the screen is drawn anew after a resize.
  virtual void setSmallScreenNote(const std::uint8_t* bytes, std::size_t count) = 0;

  // Waits for the next key. A typed two-byte character arrives as two Byte events, lead byte
  // first; Enter is CR. Special keys come only from a terminal (from a pipe every byte is a key).
  // A resize comes after the platform has drawn the screen again from what it holds, when the
  // terminal changed its size or the program was continued; screenTraits() then gives the new
  // size. Once the input has ended, or a signal that ends the program has arrived, every call says
  // so.
  [[nodiscard]] virtual KeyEvent readKey() = 0;

  // The bytes the terminal sent for the character whose last key readKey has just delivered, in
  // the terminal's encoding, copied to `out` (room for at least 4); 0 when they are the
  // character's Shift-JIS bytes themselves (a Shift-JIS terminal). A name typed in a terminal is
  // opened by these bytes: the trip through Shift-JIS and back would change some characters.
  [[nodiscard]] virtual std::size_t typedForm(std::uint8_t* out, std::size_t room) = 0;
  // The UTF-8 form of that character, as the terminal sent it, copied to `out` (room for at least
  // 4): also of a character Shift-JIS cannot hold, whose key was Unrepresentable; 0 when there is
  // none (a broken sequence) or it is to be had from the Shift-JIS bytes (a Shift-JIS terminal).
  [[nodiscard]] virtual std::size_t typedUtf8(std::uint8_t* out, std::size_t room) = 0;

  // Data file. open returns a handle (>= 0) or -1; only regular files open, and only the file
  // opened last can be read (FileReader).
  [[nodiscard]] virtual int openFile(const std::uint8_t* name, std::size_t length,
                                     NameOrigin origin) = 0;
  // Why the last openFile that returned -1 failed; it stays until the next openFile.
  [[nodiscard]] virtual const OpenFailure& openFailure() const = 0;

  // Printer. A job is one printed record, or a list of them: begin, any number of writes, end.
  // write reports whether these bytes were accepted; endJob reports whether the whole job went
  // out and, when not, why. Messages are the program's own printer pieces (a form feed among
  // them); data (Data, or Utf8Data for a UTF-8 index's text) goes through the stand-in rule. The
  // notes are the messages the platform shows once the job has kept the program waiting for a
  // while; from then on a key cancels the job. `title` (Data: Shift-JIS, or Utf8Data: UTF-8)
  // names the job in the print system's queue.
  virtual void beginPrintJob(const PrintWaitNotes& notes, const std::uint8_t* title,
                             std::size_t titleLength, OutputKind titleKind) = 0;
  [[nodiscard]] virtual bool writePrinter(const std::uint8_t* bytes, std::size_t count,
                                          OutputKind kind) = 0;
  [[nodiscard]] virtual PrintResult endPrintJob() = 0;
};

// Exit statuses of the program.
inline constexpr int kExitDeclined = 78;    // the user declined a new search
inline constexpr int kExitEndOfInput = 3;   // standard input ended while a key or line was awaited
inline constexpr int kExitUsage = 2;        // unknown option or bad option value
inline constexpr int kExitCannotStart = 1;  // the terminal or the encodings could not be set up

// How a session ended: what the program's exit status says, and why.
struct Outcome {
  enum class Why : std::uint8_t { Declined, EndOfInput, Signal };
  Why why = Why::Declined;
  int signal = 0;  // Signal: which

  static constexpr Outcome declined() { return Outcome{Why::Declined, 0}; }
  // The outcome of a key read that ended the input.
  static constexpr Outcome of(const KeyEvent& ended) {
    return ended.kind == KeyEvent::Kind::Interrupted ? Outcome{Why::Signal, ended.signal}
                                                     : Outcome{Why::EndOfInput, 0};
  }
  // 128 + n for signal n, as a shell reports a program that the signal ended.
  int status() const {
    switch (why) {
      case Why::Declined:
        return kExitDeclined;
      case Why::EndOfInput:
        return kExitEndOfInput;
      case Why::Signal:
        return 128 + signal;
    }
    return kExitEndOfInput;
  }
};

}  // namespace mokuji
