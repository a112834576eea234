// Console, keyboard, printer and file primitives: the only way the program's parts reach the
// platform.
//
// Messages are the fixed byte strings of messages.hpp; record and keyword bytes go out as counted
// data (putChar, writeBytes), so a dollar sign or any other byte in them is just a byte. Keys
// arrive one byte at a time; the byte after a typed lead byte is marked as a trail byte so that no
// part of a two-byte character can act as a command key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/platform.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// Handles of writeBytes: the console and the standard printer device.
inline constexpr int kConsoleHandle = 1;
inline constexpr int kPrinterHandle = 4;

// One key as getKey delivers it. A trail byte (the byte after a lead byte) is no answer to any
// question, whatever its value.
struct Key {
  std::uint8_t byte = 0;
  bool trail = false;

  bool isEnter() const { return !trail && byte == kCR; }
  // The letter test: the byte with bit 5 cleared equals the capital.
  bool is(char capital) const {
    return !trail && (byte & 0xDF) == static_cast<std::uint8_t>(capital);
  }
};

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void printMessage(std::string_view message);
  void putChar(std::uint8_t byte);
  // Counted bytes to the console (kConsoleHandle) or the printer (kPrinterHandle); returns
  // whether the write succeeded. Console writes always succeed; any other handle is refused.
  [[nodiscard]] bool writeBytes(int handle, const std::uint8_t* bytes, std::size_t count);
  // A message to the printer; returns whether the write succeeded.
  [[nodiscard]] bool printToPrinter(std::string_view message);

  [[nodiscard]] Key getKey();
  void waitKey();
  // Line entry with echo and editing into the block; fills count and text (typed bytes, then CR).
  // A lone lead byte before Enter is refused, so a line never ends in half a character.
  void readLine(LineInput& line);
  // The mode question's answer: line entry on the answer block, a two-byte answer folded to one
  // byte (full-width y/Y to "Y", n/N to "N", anything else to a space).
  [[nodiscard]] const LineInput& readAnswer();
  // An unsigned number in full-width digits, no leading zeros.
  void printCountFullWidth(std::uint16_t n);

  [[noreturn]] void terminate(int code) {
    platform_.terminate(code);
    std::abort();  // the platform never returns from terminate
  }

  [[nodiscard]] int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) {
    return platform_.openFile(name, length, origin);
  }
  [[nodiscard]] bool seekFile(int handle, std::uint64_t offset) {
    return platform_.seekFile(handle, offset);
  }

  // `waitNote`: the message shown while a slow job keeps the program waiting.
  void beginPrintJob(std::string_view waitNote) {
    platform_.beginPrintJob(reinterpret_cast<const std::uint8_t*>(waitNote.data()),
                            waitNote.size());
  }
  [[nodiscard]] PrintResult endPrintJob() { return platform_.endPrintJob(); }

  // The platform itself, for the parts that read the data file (they only read files).
  Platform& platform() { return platform_; }

 private:
  Platform& platform_;
  bool afterLead_ = false;  // the last single key was a lead byte
  LineInput answer_{kAnswerLineCapacity, 0, {}};
};

}  // namespace mokuji
