// What only the batch search needs of the machine: standard output in the chosen encoding, written
// in whole lines, keywords from the command line converted to Shift-JIS, and its error lines. Its
// files are the DataFile's (data_file.hpp), its signals the signal module's. No terminal mode is
// touched and no key read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/encoding.hpp"
#include "platform/output_writer.hpp"
#include "platform/platform.hpp"
#include "platform/sjis_stream.hpp"
#include "text/limits.hpp"

namespace mokuji {

// Where a TextOutput's buffer goes when it is written: one piece a flush.
class OutputTarget {
 public:
  // Writes the piece whole; false once the output has failed.
  virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
  virtual bool failed() const = 0;
  virtual int error() const = 0;  // errno of the write that failed

 protected:
  ~OutputTarget() = default;
};

// Standard output: Shift-JIS text translated to the output encoding by the display's rules
// (stand-ins included), the program's own ASCII as it is. Output is buffered and written only in
// whole lines, so that an interrupted run or a full disk leaves no partial line. It goes to
// standard output itself, or to another target (a file's place in the output of a search of
// several files at once).
class TextOutput final : public ByteSink {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Returns false with a reason when the encoding cannot be set up. The translation's tables are
  // made when the first text is translated: a count translates none, and making them costs more
  // than searching a few megabytes.
  [[nodiscard]] bool setUp(Encoding encoding, std::string& error);

  // Shift-JIS data (or, with Utf8Data, the UTF-8 text of a UTF-8 index): records, keywords.
  // Every control byte becomes a stand-in, a field's LF and BEL included (isFieldStandIn), so that
  // a hit stays on its own line and rings no bell. (The lines written hold no CR: a record ends
  // at its own.)
  void data(const std::uint8_t* bytes, std::size_t count, OutputKind kind = OutputKind::Data) {
    if (kind == OutputKind::Utf8Data) {
      utf8Data(bytes, count);
    } else {
      translated(bytes, count, DataUse::Field);
    }
  }
  // The program's own Shift-JIS texts (labels, indents), which hold no control byte.
  void text(const std::uint8_t* bytes, std::size_t count) {
    translated(bytes, count, DataUse::Data);
  }
  // Shift-JIS data translated by `stream` (a translation of its own, such as JSON's UTF-8) with
  // `use`, straight into the buffer.
  void translated(SjisOutputStream& stream, const std::uint8_t* bytes, std::size_t count,
                  DataUse use) {
    if (SjisOutputStream::room(count) <= kCapacity - used_) {
      used_ += stream.translate(bytes, count, use, buffer_ + used_);
      return;
    }
    translatedInPieces(stream, bytes, count, use);
  }
  // The program's own bytes, as they are (ASCII, a file name as given, UTF-8 of JSON, SGR marks).
  void raw(std::string_view bytes) {
    put(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Ends a line: LF, and the buffer goes out when it is full enough.
  void endLine();
  // Makes the translation's tables now rather than on the first text to translate: before the
  // threads of a search of several files start, since making them loads and unloads iconv's
  // modules, which only one thread at a time may do.
  void makeReady();

  // A lead byte still waiting for its trail is shown as the stand-in.
  void endCharacter() {
    if (ready_) stream_.endCharacter(*this);
  }
  // Writes the buffer when it is full enough; called where a line ends.
  void lineBoundary() {
    if (used_ >= kFlushAt) (void)flush();
  }
  // Writes what is buffered; false once a write has failed (the output is gone).
  [[nodiscard]] bool flush();
  bool failed() const { return target_ != nullptr ? target_->failed() : writer_.failed(); }
  int error() const {  // errno of the write that failed
    return target_ != nullptr ? target_->error() : writer_.error();
  }
  // From the next flush on, the buffer goes to `target` (nullptr: standard output).
  void setTarget(OutputTarget* target) { target_ = target; }

  void put(const std::uint8_t* bytes, std::size_t count) override {
    if (count <= kCapacity - used_) {
      std::memcpy(buffer_ + used_, bytes, count);
      used_ += count;
      return;
    }
    putPast(bytes, count);
  }

 private:
  // What put does when the bytes do not fit behind the buffer's contents, and translated when
  // what they may become does not.
  void putPast(const std::uint8_t* bytes, std::size_t count);
  // The UTF-8 text of a UTF-8 index, a character at a time by its own rule.
  void utf8Data(const std::uint8_t* bytes, std::size_t count);
  void translatedInPieces(SjisOutputStream& stream, const std::uint8_t* bytes, std::size_t count,
                          DataUse use);

  void translated(const std::uint8_t* bytes, std::size_t count, DataUse use) {
    if (!ready_) makeReady();
    translated(stream_, bytes, count, use);
  }

  static constexpr std::size_t kFlushAt = 64 * 1024;
  // A line is at most a record (all that a window holds), each byte of which may take several
  // output bytes: a character of UTF-8, or a byte inside the marks around it.
  static constexpr std::size_t kOutputBytesPerByte = 8;
  static constexpr std::size_t kCapacity = kFlushAt + kOutputBytesPerByte * kWindowCapacity;

  SjisOutputStream stream_;
  Encoding encoding_ = Encoding::ShiftJis;
  bool ready_ = false;  // stream_ is set up
  // Written before it is read, and left uninitialised: a run touches only the pages its lines
  // reach (the first kFlushAt bytes and the longest line), not the whole capacity.
  std::uint8_t buffer_[kCapacity];
  std::size_t used_ = 0;
  OutputWriter writer_{1};
  OutputTarget* target_ = nullptr;
};

// Converts a keyword given on the command line from the encoding to Shift-JIS (CP932), strictly:
// false when some character has no Shift-JIS form or the bytes are not text in that encoding.
// Shift-JIS is taken as it is.
[[nodiscard]] bool keywordToShiftJis(Encoding from, std::string_view text, std::string& out);

// Writes the program's own UTF-8 text (the help, with its Japanese examples) to standard output
// in the encoding, line by line: as it is in UTF-8, else through Shift-JIS. False when the
// encoding cannot be set up or a write fails.
[[nodiscard]] bool writeProgramText(Encoding encoding, std::string_view utf8);

// Bytes from outside the program (a file name, a keyword, an option word) made fit for a
// terminal: each control character (below 0x20, DEL, and in UTF-8 the C1 controls U+0080 to
// U+009F) becomes '?', every other byte stays as given.
std::string withoutControls(std::string_view text, Encoding encoding);

// One line on standard error: "mokuji: " and the message's parts. Whatever a part quotes from
// outside has been through withoutControls. A standard error that takes no more at once, once a
// signal is ending the program, drops the line.
void reportError(std::string_view first, std::string_view second = {}, std::string_view third = {});
// The same line, made now and written later (by writeErrorLine), for a worker whose file's turn
// to be reported has not come.
std::string errorLine(std::string_view first, std::string_view second = {},
                      std::string_view third = {});
void writeErrorLine(std::string_view line);

}  // namespace mokuji
