// One key event for everything the program is given instead of a key as well: a typed byte, a
// terminal's special key, a resize, the end of the input and a signal that ends the program. The
// platform makes them and every layer above passes them on as they are.
#pragma once

#include <cstdint>

#include "text/sjis.hpp"

namespace mokuji {

struct KeyEvent {
  enum class Kind : std::uint8_t {
    Byte,             // a Shift-JIS byte: a typed two-byte character comes as two events
    Unrepresentable,  // a typed character that Shift-JIS cannot hold
    // A terminal's special keys, decoded from its escape sequences (never from a pipe). Every
    // other special key is swallowed by the platform.
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Resize,       // the terminal changed its size, or the program was continued: draw anew
    EndOfInput,   // no key will come any more
    Interrupted,  // a signal that ends the program has arrived (`signal`)
  };

  Kind kind = Kind::EndOfInput;
  std::uint8_t byte = 0;  // Byte: its value
  // Byte: the byte after a lead byte (the console marks it): no answer to any question, whatever
  // its value.
  bool trail = false;
  int signal = 0;  // Interrupted: which
  // Unrepresentable: the character typed, which a keyword for a UTF-8 index may hold; 0 for a
  // broken sequence, which is no character.
  char32_t character = 0;

  static constexpr KeyEvent ofByte(std::uint8_t b) { return KeyEvent{Kind::Byte, b, false, 0}; }
  static constexpr KeyEvent of(Kind kind) { return KeyEvent{kind, 0, false, 0}; }
  static constexpr KeyEvent interrupted(int signal) {
    return KeyEvent{Kind::Interrupted, 0, false, signal};
  }
  static constexpr KeyEvent unrepresentable(char32_t c) {
    return KeyEvent{Kind::Unrepresentable, 0, false, 0, c};
  }

  bool isByte() const { return kind == Kind::Byte; }
  bool isSpecial() const { return kind >= Kind::Up && kind <= Kind::End; }
  // The input is over, one way or the other: every later read gives the same.
  bool ends() const { return kind == Kind::EndOfInput || kind == Kind::Interrupted; }
  bool isEnter() const { return kind == Kind::Byte && !trail && byte == kCR; }
  // The letter test: the byte with bit 5 cleared equals the capital.
  bool is(char capital) const {
    return kind == Kind::Byte && !trail && (byte & 0xDF) == static_cast<std::uint8_t>(capital);
  }
};

}  // namespace mokuji
