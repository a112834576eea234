// Keys from standard input: a terminal in raw mode, or a pipe whose bytes are the keys.
//
// From a terminal, the escape sequences of the special keys the program uses become their key
// events and every other one is swallowed whole, so that no part of it can act as a letter. From a
// pipe nothing is interpreted, and a line feed is Enter (CR LF counts once). Typed text in UTF-8
// or EUC-JP is handed on as Shift-JIS bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/encoding.hpp"
#include "platform/key_event.hpp"
#include "platform/typed_text.hpp"

namespace mokuji {

// What the key reader needs before it waits: the screen written (and drawn again, when the
// terminal was resized or the program continued).
class KeyWaitHost {
 public:
  // Returns true when the screen was drawn again since the last wait, because the terminal changed
  // its size or the program was continued.
  virtual bool beforeWait() = 0;

 protected:
  ~KeyWaitHost() = default;
};

class KeyReader {
 public:
  KeyReader() = default;
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // `typed`: the encoding typed text arrives in; `terminal`: the keys come from a terminal.
  [[nodiscard]] bool setUp(Encoding typed, bool terminal, KeyWaitHost& host, std::string& error);

  // The next key event; once the input has ended, or a signal is to end the program, every call
  // says so.
  KeyEvent next();
  std::size_t typedForm(std::uint8_t* out, std::size_t room) const;
  // The typed form when it is UTF-8 (a UTF-8 terminal), else 0.
  std::size_t typedUtf8(std::uint8_t* out, std::size_t room) const;

  // While a print job keeps the program waiting: what was typed before now stays for the keys
  // that follow (as far as there is room), so that only a key typed from now on cancels.
  void keepTypedAhead();
  // Called when keys can be read: takes them. 1: a key came, 0: none after all, -1: the input has
  // ended (the next call of next() says so).
  int takeCancelKey();
  int descriptor() const;

 private:
  static constexpr std::size_t kQueued = 4;

  // The next byte of standard input, or -1 when none came within timeoutMs (-1: wait for one);
  // -2 when the input has ended or a signal is to end the program.
  int nextByte(int timeoutMs);
  bool escapeSequence(KeyEvent& key);
  void push(const TypedKeys& keys);

  KeyWaitHost* host_ = nullptr;
  bool terminal_ = false;
  bool decodeTyped_ = false;
  Encoding typed_ = Encoding::Utf8;
  TypedTextDecoder decoder_;
  bool afterCR_ = false;  // from a pipe, an LF right after a CR belongs to that Enter
  bool ended_ = false;
  bool resized_ = false;  // the screen was drawn again for a new size: say so before the next key

  std::uint8_t input_[256] = {};
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
  KeyEvent queued_[kQueued];  // keys decoded but not yet delivered
  std::size_t queueHead_ = 0;
  std::size_t queueCount_ = 0;
};

}  // namespace mokuji
