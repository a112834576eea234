// Console, keyboard, printer and file primitives: the only way the program's parts reach the
// platform.
//
// Messages are the fixed byte strings of messages.hpp; record and keyword bytes go out as counted
// data (putChar, writeBytes), so a dollar sign or any other byte in them is just a byte. Keys
// arrive one byte at a time; the byte after a typed lead byte is marked as a trail byte so that no
// part of a two-byte character can act as a command key. Once the input has ended (or a signal is
// to end the program), every read says so at once: its callers return, up to the outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/messages.hpp"
#include "platform/key_event.hpp"
#include "platform/platform.hpp"
#include "text/index_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// Handles of writeBytes: the console and the standard printer device.
inline constexpr int kConsoleHandle = 1;
inline constexpr int kPrinterHandle = 4;

// A place on the screen, as CUP takes it: row and column from 1.
using ScreenCell = msg::Cell;

// A typed line as the terminal sent it: each character's bytes in the terminal's encoding, and
// for each offset of the line's Shift-JIS text where a character begins, where its bytes begin.
struct TypedBytes {
  static constexpr std::size_t kRoom = 4 * kLineTextRoom;  // up to 4 bytes a character
  std::uint8_t bytes[kRoom] = {};
  std::size_t used = 0;
  std::size_t start[kLineTextRoom + 1] = {};  // start[count] is `used`

  // The bytes the Shift-JIS text [from, to) was typed as; both must be character starts.
  std::size_t spanOf(std::size_t from, std::size_t to, const std::uint8_t*& out) const {
    out = bytes + start[from];
    return start[to] - start[from];
  }
};

// A typed line's UTF-8 form, for a keyword of a file that takes any character (a UTF-8 index):
// each character as the terminal sent it (from a Shift-JIS terminal, as its CP932 code is), those
// Shift-JIS cannot hold included; `start` as in TypedBytes, by offsets of the line's Shift-JIS
// text, where each such character stands as the two bytes of the geta mark.
struct Utf8Line {
  std::uint8_t bytes[kKeywordUtf8Bytes + 4] = {};
  std::size_t used = 0;
  std::size_t start[kLineTextRoom + 1] = {};
  bool beyond[kLineTextRoom] = {};  // the character at that offset is one Shift-JIS cannot hold
  // A character Shift-JIS cannot hold was typed: the line has no Shift-JIS form.
  bool beyondShiftJis = false;
};

// How the bytes of an index's text (and of the keywords for it) go to the console and printer.
inline OutputKind dataKind(const IndexText& text) {
  return text.encoding() == IndexEncoding::Utf8 ? OutputKind::Utf8Data : OutputKind::Data;
}

// What Ctrl-D does in line entry: beep as any other control key does, or, on an empty line, end
// the input as the end of standard input would (the terminal's own meaning of it).
enum class CtrlD : std::uint8_t { Refused, EndsEmptyLine };

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A message that begins with ED begins a new screen.
  void printMessage(std::string_view message);
  void putChar(std::uint8_t byte, OutputKind kind = OutputKind::Data);
  // CUP to the cell, as a message.
  void moveCursor(ScreenCell cell);
  // The bytes of that CUP (at most kCursorSequenceBytes), for a message made up at run time.
  static std::size_t cursorSequence(ScreenCell cell, std::uint8_t* out);
  static constexpr std::size_t kCursorSequenceBytes = 16;
  // Marks what is written from now (on) or ends the mark (off) as line 1's text (see
  // Platform::markLineOne).
  void markLineOne(bool on) { platform_.markLineOne(on); }
  // Counted bytes to the console (kConsoleHandle) or the printer (kPrinterHandle); returns
  // whether the write succeeded. Console writes always succeed; any other handle is refused.
  [[nodiscard]] bool writeBytes(int handle, const std::uint8_t* bytes, std::size_t count,
                                OutputKind kind = OutputKind::Data);
  // A message to the printer; returns whether the write succeeded.
  [[nodiscard]] bool printToPrinter(std::string_view message);

  // The next key: a byte (marked as a trail byte after a lead byte), or the end of the input.
  // Special keys and resizes are passed over (they answer no question).
  [[nodiscard]] KeyEvent getKey();
  // The next key, special keys and resizes included (for browsing).
  [[nodiscard]] KeyEvent getKeyOrSpecial();
  // Any key; false when the input has ended instead.
  [[nodiscard]] bool waitKey();
  // Line entry with echo and editing into the block; fills count and text (typed bytes, then CR).
  // A lone lead byte before Enter is refused, so a line never ends in half a character. With the
  // cell where typing starts, a Backspace on a terminal writes the rest of the typed text again
  // from there and erases to the end of the line, so that the screen shows the typed text
  // whatever width the terminal gives each character; otherwise it moves back over the columns
  // the character takes in Shift-JIS and blanks them.
  // With `typed`, it is filled with the bytes the line was typed as (see Platform::typedForm).
  // With `utf8`, the line is a keyword for a UTF-8 index: it is filled with the line's UTF-8 form,
  // a character Shift-JIS cannot hold is taken too (two bytes of the count, as its 〓 takes on
  // a Shift-JIS screen), and the echo is the UTF-8 form. Returns false when the input ended
  // before Enter (or Ctrl-D ended it, see CtrlD).
  [[nodiscard]] bool readLine(LineInput& line, const ScreenCell* typingStart = nullptr,
                              TypedBytes* typed = nullptr, CtrlD ctrlD = CtrlD::Refused,
                              Utf8Line* utf8 = nullptr);
  // The mode question's answer: line entry on the answer block, a two-byte answer folded to one
  // byte (full-width y/Y to "Y", n/N to "N", anything else to a space). Null when the input
  // ended.
  [[nodiscard]] const LineInput* readAnswer();
  // An unsigned number in full-width digits, no leading zeros.
  void printCountFullWidth(std::uint16_t n);

  // How the input ended, once a read has said so.
  Outcome endOutcome() const { return Outcome::of(end_); }

  [[nodiscard]] int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) {
    return platform_.openFile(name, length, origin);
  }
  // Why the last openFile that failed did.
  const OpenFailure& openFailure() const { return platform_.openFailure(); }
  [[nodiscard]] bool seekFile(int handle, std::uint64_t offset) {
    return platform_.seekFile(handle, offset);
  }

  // The messages shown while a slow job keeps the program waiting: a print command's, and a file's
  // or device's that takes no more.
  // `title` (Shift-JIS, or UTF-8 when titleKind is Utf8Data) names the job in the print system's
  // queue.
  void beginPrintJob(std::string_view commandNote, std::string_view printerNote,
                     std::string_view title = {}, OutputKind titleKind = OutputKind::Data) {
    platform_.beginPrintJob(
        PrintWaitNotes{
            reinterpret_cast<const std::uint8_t*>(commandNote.data()), commandNote.size(),
            reinterpret_cast<const std::uint8_t*>(printerNote.data()), printerNote.size()},
        reinterpret_cast<const std::uint8_t*>(title.data()), title.size(), titleKind);
  }
  [[nodiscard]] PrintResult endPrintJob() { return platform_.endPrintJob(); }

  // The platform itself, for the parts that read the data file (they only read files).
  Platform& platform() { return platform_; }
  ScreenTraits screenTraits() const { return platform_.screenTraits(); }

 private:
  // The platform's next key, or the end that a read met before.
  KeyEvent nextKey();

  Platform& platform_;
  bool afterLead_ = false;                             // the last single key was a lead byte
  KeyEvent end_ = KeyEvent::of(KeyEvent::Kind::Byte);  // an end the input met, once met
  LineInput answer_{kAnswerLineCapacity, 0, {}};
};

}  // namespace mokuji
