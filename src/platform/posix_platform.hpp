// The platform on a POSIX system: the screen (a terminal, or a pipe) and the keys (a terminal in
// raw mode, or a pipe of keys), Shift-JIS translated to and from the terminal's encoding, the data
// file, and the printer as a file, a device or a spooler command. Each is a part of its own
// (screen.hpp, keys.hpp, data_file.hpp, printer.hpp); this class puts them together behind the
// Platform interface, and signals.hpp holds every signal handler.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/colour.hpp"
#include "platform/data_file.hpp"
#include "platform/encoding.hpp"
#include "platform/keys.hpp"
#include "platform/platform.hpp"
#include "platform/printer.hpp"
#include "platform/screen.hpp"

namespace mokuji {

struct PosixOptions {
  std::optional<Encoding> encoding;  // none: the locale's
  ColourChoice colour = ColourChoice::Auto;
  PrinterSettings printer;
};

class PosixPlatform final : public Platform, private KeyWaitHost, private PrintWaitHost {
 public:
  PosixPlatform() = default;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  ~PosixPlatform() override;

  // Encodings, the terminal's raw mode (when standard input is a terminal), signal handling.
  // Returns false with a one-line reason when that cannot be done (the terminal is then as it
  // was).
  [[nodiscard]] bool start(const PosixOptions& options, std::string& error);
  // The end of a session: the last output, the display attributes reset, the terminal's modes
  // restored and its screen ended.
  void finish();

  void writeConsole(const std::uint8_t* bytes, std::size_t count, OutputKind kind) override {
    screen_.write(bytes, count, kind);
  }
  void clearScreen() override { screen_.clear(); }
  void markLineOne(bool on) override { screen_.markLineOne(on); }
  ScreenTraits screenTraits() const override;
  void setSmallScreenNote(const std::uint8_t* bytes, std::size_t count) override {
    screen_.setSmallScreenNote(bytes, count);
  }
  KeyEvent readKey() override { return keys_.next(); }
  std::size_t typedForm(std::uint8_t* out, std::size_t room) override {
    return keys_.typedForm(out, room);
  }
  std::size_t typedUtf8(std::uint8_t* out, std::size_t room) override {
    return keys_.typedUtf8(out, room);
  }
  int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) override;
  const OpenFailure& openFailure() const override { return openFailure_; }
  long readFile(int handle, std::uint8_t* buffer, std::size_t count) override;
  bool seekFile(int handle, std::uint64_t offset) override {
    return file_.seekFile(handle, offset);
  }
  bool stampFile(int handle, FileStamp& stamp) override { return file_.stampFile(handle, stamp); }
  bool mapFile(int handle, std::uint64_t offset, MappedBytes& bytes) override;
  bool readMapped(void (*read)(void* context), void* context) override {
    return file_.readMapped(read, context);
  }
  void beginPrintJob(const PrintWaitNotes& notes, const std::uint8_t* title,
                     std::size_t titleLength, OutputKind titleKind) override;
  bool writePrinter(const std::uint8_t* bytes, std::size_t count, OutputKind kind) override {
    return printer_.write(bytes, count, kind);
  }
  PrintResult endPrintJob() override { return printer_.endJob(); }

 private:
  // Before a wait for a key: the screen goes out.
  bool beforeWait() override;
  // While a print job keeps the program waiting.
  void showWaitNote(bool printer) override;
  int keyDescriptor() const override { return keys_.descriptor(); }
  int takeCancelKey() override { return keys_.takeCancelKey(); }

  Screen screen_;
  KeyReader keys_;
  DataFile file_;
  Printer printer_;
  Encoding console_ = Encoding::Utf8;  // the terminal's, which file names are taken to be in
  OpenFailure openFailure_;
  bool colour_ = false;
  bool started_ = false;
  bool finished_ = false;
  PrintWaitNotes waitNotes_;
};

}  // namespace mokuji
