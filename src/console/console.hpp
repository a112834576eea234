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

namespace mokuji {

// Handles of writeBytes: the console and the standard printer device.
inline constexpr int kConsoleHandle = 1;
inline constexpr int kPrinterHandle = 4;

// The Shift-JIS lead-byte test: 0x80-0x9F and 0xE0-0xFF begin a two-byte character, and the byte
// after one is its trail byte whatever its value.
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

inline constexpr std::uint8_t kCR = 0x0D;
inline constexpr std::uint8_t kLF = 0x0A;
inline constexpr std::uint8_t kBEL = 0x07;

// Room in every line block's text: the parameter line's 60 bytes plus one.
inline constexpr std::size_t kLineTextRoom = 61;

// A block for keyboard line entry. At most capacity - 1 bytes can be typed; text holds them
// followed by CR.
struct LineInput {
  std::uint8_t capacity = 0;
  std::uint8_t count = 0;
  std::uint8_t text[kLineTextRoom] = {};
};

inline constexpr std::uint8_t kParameterLineCapacity = 60;
inline constexpr std::uint8_t kKeywordLineCapacity = 21;
inline constexpr std::uint8_t kAnswerLineCapacity = 3;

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
  // whether the write succeeded. Console writes always succeed.
  bool writeBytes(int handle, const std::uint8_t* bytes, std::size_t count);
  // A message to the printer; returns whether the write succeeded.
  bool printToPrinter(std::string_view message);

  Key getKey();
  void waitKey();
  // Line entry with echo and editing into the block; fills count and text (typed bytes, then CR).
  // A lone lead byte before Enter is refused, so a line never ends in half a character.
  void readLine(LineInput& line);
  // The mode question's answer: line entry on the answer block, a two-byte answer folded to one
  // byte (full-width y/Y to "Y", n/N to "N", anything else to a space).
  const LineInput& readAnswer();
  // An unsigned number in full-width digits, no leading zeros.
  void printCountFullWidth(std::uint16_t n);

  [[noreturn]] void terminate(int code) {
    platform_.terminate(code);
    std::abort();  // the platform never returns from terminate
  }

  int openFile(const std::uint8_t* name, std::size_t length, NameOrigin origin) {
    return platform_.openFile(name, length, origin);
  }
  long readFile(int handle, std::uint8_t* buffer, std::size_t count) {
    return platform_.readFile(handle, buffer, count);
  }
  bool seekFile(int handle, std::uint64_t offset) { return platform_.seekFile(handle, offset); }

  // `waitNote`: the message shown while a slow job keeps the program waiting.
  void beginPrintJob(std::string_view waitNote) {
    platform_.beginPrintJob(reinterpret_cast<const std::uint8_t*>(waitNote.data()),
                            waitNote.size());
  }
  PrintResult endPrintJob() { return platform_.endPrintJob(); }

 private:
  Platform& platform_;
  bool afterLead_ = false;  // the last single key was a lead byte
  LineInput answer_{kAnswerLineCapacity, 0, {}};
};

}  // namespace mokuji
