// Console, keyboard and printer primitives over the platform.
#include "console/console.hpp"

#include "text/cp932.hpp"
#include "text/utf8.hpp"

namespace mokuji {

namespace {

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kCtrlD = 0x04;
// The geta mark: where a character Shift-JIS cannot hold stands in a line's Shift-JIS text.
constexpr std::uint8_t kGetaLead = 0x81;
constexpr std::uint8_t kGetaTrail = 0xAC;

// Moves the cursor back over one or two columns and blanks them.
constexpr std::string_view kEraseOneColumn = "\b \b";
constexpr std::string_view kEraseTwoColumns = "\b\b  \b\b";
constexpr std::string_view kEraseToEnd = "\x1b[K";

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

void Console::printMessage(std::string_view message) {
  if (message.starts_with(msg::kClearScreen)) {
    platform_.clearScreen();
    message.remove_prefix(msg::kClearScreen.size());
  }
  if (!message.empty()) {
    platform_.writeConsole(bytesOf(message), message.size(), OutputKind::Message);
  }
}

void Console::putChar(std::uint8_t byte, OutputKind kind) {
  platform_.writeConsole(&byte, 1, kind == OutputKind::Message ? OutputKind::Data : kind);
}

void Console::moveCursor(ScreenCell cell) {
  std::uint8_t sequence[kCursorSequenceBytes];
  platform_.writeConsole(sequence, cursorSequence(cell, sequence), OutputKind::Message);
}

std::size_t Console::cursorSequence(ScreenCell cell, std::uint8_t* sequence) {
  // ESC [ row ; column H, in decimal.
  sequence[0] = 0x1B;
  sequence[1] = '[';
  std::size_t used = 2;
  auto decimal = [&](unsigned n) {
    std::uint8_t digits[10];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<std::uint8_t>('0' + n % 10);
      n /= 10;
    } while (n != 0 && count < sizeof digits);
    while (count > 0) sequence[used++] = digits[--count];
  };
  decimal(cell.row % 1000);
  sequence[used++] = ';';
  decimal(cell.column % 1000);
  sequence[used++] = 'H';
  return used;
}

bool Console::writeBytes(int handle, const std::uint8_t* bytes, std::size_t count,
                         OutputKind kind) {
  if (kind == OutputKind::Message) kind = OutputKind::Data;  // counted bytes are always data
  if (handle == kPrinterHandle) return platform_.writePrinter(bytes, count, kind);
  if (handle != kConsoleHandle) return false;
  platform_.writeConsole(bytes, count, kind);
  return true;
}

bool Console::printToPrinter(std::string_view message) {
  return platform_.writePrinter(bytesOf(message), message.size(), OutputKind::Message);
}

KeyEvent Console::nextKey() {
  if (end_.ends()) return end_;
  const KeyEvent key = platform_.readKey();
  if (key.ends()) end_ = key;
  return key;
}

KeyEvent Console::getKey() {
  for (;;) {
    const KeyEvent key = getKeyOrSpecial();
    if (key.isByte() || key.ends()) return key;
  }
}

KeyEvent Console::getKeyOrSpecial() {
  for (;;) {
    KeyEvent key = nextKey();
    // Nothing Shift-JIS cannot hold answers anything.
    if (key.kind == KeyEvent::Kind::Unrepresentable) continue;
    // A special key comes between whole characters; a lead byte still waits for its trail.
    if (!key.isByte()) return key;
    if (afterLead_) {
      afterLead_ = false;
      key.trail = true;
      return key;
    }
    afterLead_ = isLeadByte(key.byte);
    return key;
  }
}

bool Console::waitKey() { return !getKey().ends(); }

bool Console::readLine(LineInput& line, const ScreenCell* typingStart, TypedBytes* typed,
                       CtrlD ctrlD, Utf8Line* utf8) {
  // A single key that was a lead byte (a full-width key dismissing a notice) still owes its trail
  // byte, which is no part of the line.
  if (afterLead_) {
    afterLead_ = false;
    if (nextKey().ends()) return false;
  }
  const std::size_t limit = line.capacity > 0 ? line.capacity - 1u : 0u;
  std::size_t count = 0;
  auto beep = [this] { putChar(kBEL); };
  if (typed != nullptr) typed->used = 0;
  // The character just taken into the line at `at` (`length` bytes) as it was typed.
  auto keepTyped = [&](std::size_t at, std::size_t length) {
    if (typed == nullptr) return;
    typed->start[at] = typed->used;
    std::uint8_t form[8];
    std::size_t n = platform_.typedForm(form, sizeof form);
    const std::uint8_t* from = form;
    if (n == 0) {
      from = line.text + at;
      n = length;
    }
    for (std::size_t i = 0; i < n && typed->used < TypedBytes::kRoom; ++i) {
      typed->bytes[typed->used++] = from[i];
    }
  };

  if (utf8 != nullptr) {
    utf8->used = 0;
    utf8->beyondShiftJis = false;
  }
  // The UTF-8 form of the character just taken into the line at `at` (`length` bytes; `beyond`,
  // a character Shift-JIS cannot hold), kept and echoed.
  auto keepUtf8 = [&](std::size_t at, std::size_t length, char32_t beyond) {
    utf8->start[at] = utf8->used;
    utf8->beyond[at] = beyond != 0;
    std::uint8_t form[8];
    std::size_t n = beyond != 0 ? encodeUtf8(beyond, form) : platform_.typedUtf8(form, sizeof form);
    if (n == 0) {
      const auto code = static_cast<std::uint16_t>(
          length == 2 ? line.text[at] << 8 | line.text[at + 1] : line.text[at]);
      const char16_t c = cp932Character(code);
      n = c == kNoCharacter ? 0 : encodeUtf8(c, form);
    }
    if (n > sizeof utf8->bytes - utf8->used) n = 0;
    for (std::size_t i = 0; i < n; ++i) utf8->bytes[utf8->used++] = form[i];
    platform_.writeConsole(utf8->bytes + utf8->start[at], n, OutputKind::Utf8Data);
  };

  for (;;) {
    const KeyEvent key = nextKey();
    if (key.ends()) return false;
    if (key.kind == KeyEvent::Kind::Unrepresentable) {
      // A keyword for a UTF-8 index takes it, as the two bytes of the geta mark in the count.
      if (utf8 == nullptr || key.character == 0 || count + 2 > limit) {
        beep();
        continue;
      }
      line.text[count] = kGetaLead;
      line.text[count + 1] = kGetaTrail;
      keepUtf8(count, 2, key.character);
      count += 2;
      continue;
    }
    if (!key.isByte()) continue;  // no key of line entry
    const std::uint8_t byte = key.byte;
    if (byte == kCR) break;

    if (byte == kBackspace || byte == kDelete) {
      if (count == 0) continue;
      // Find the start of the last character by walking from the first.
      std::size_t last = 0;
      for (std::size_t i = 0; i < count; i += isLeadByte(line.text[i]) ? 2 : 1) last = i;
      const bool twoColumns = count - last == 2;
      count = last;
      if (typed != nullptr) typed->used = typed->start[last];
      if (utf8 != nullptr) utf8->used = utf8->start[last];
      if (typingStart != nullptr && screenTraits().terminal) {
        moveCursor(*typingStart);
        if (utf8 != nullptr && utf8->used > 0) {
          platform_.writeConsole(utf8->bytes, utf8->used, OutputKind::Utf8Data);
        } else if (utf8 == nullptr && count > 0) {
          platform_.writeConsole(line.text, count, OutputKind::Data);
        }
        printMessage(kEraseToEnd);
      } else {
        printMessage(twoColumns ? kEraseTwoColumns : kEraseOneColumn);
      }
      continue;
    }
    if (byte == kCtrlD && count == 0 && ctrlD == CtrlD::EndsEmptyLine) {
      end_ = KeyEvent::of(KeyEvent::Kind::EndOfInput);
      return false;
    }
    if (byte < 0x20 && byte != kTab) {
      beep();
      continue;
    }

    if (isLeadByte(byte)) {
      KeyEvent trailKey = nextKey();
      while (!trailKey.ends() && !trailKey.isByte() &&
             trailKey.kind != KeyEvent::Kind::Unrepresentable) {
        trailKey = nextKey();
      }
      if (trailKey.ends()) return false;
      if (trailKey.kind == KeyEvent::Kind::Unrepresentable) {
        beep();
        continue;
      }
      const std::uint8_t trail = trailKey.byte;
      if (trail == kCR) {  // half a character before Enter: drop it, end the line
        beep();
        break;
      }
      if (count + 2 > limit) {
        beep();
        continue;
      }
      line.text[count] = byte;
      line.text[count + 1] = trail;
      keepTyped(count, 2);
      if (utf8 != nullptr) {
        keepUtf8(count, 2, 0);
      } else {
        platform_.writeConsole(line.text + count, 2, OutputKind::Data);
      }
      count += 2;
      continue;
    }

    if (count + 1 > limit) {
      beep();
      continue;
    }
    line.text[count] = byte;
    keepTyped(count, 1);
    if (utf8 != nullptr) {
      keepUtf8(count, 1, 0);
    } else {
      putChar(byte);
    }
    ++count;
  }
  if (typed != nullptr) typed->start[count] = typed->used;
  if (utf8 != nullptr) {
    utf8->start[count] = utf8->used;
    for (std::size_t i = 0; i < count; i += isLeadByte(line.text[i]) ? 2 : 1) {
      utf8->beyondShiftJis = utf8->beyondShiftJis || utf8->beyond[i];
    }
  }
  line.count = static_cast<std::uint8_t>(count);
  line.text[count] = kCR;
  return true;
}

const LineInput* Console::readAnswer() {
  if (!readLine(answer_)) return nullptr;
  if (answer_.count == 2) {
    const unsigned code = answer_.text[0] * 256u + answer_.text[1];
    std::uint8_t folded = ' ';
    if (code == 0x8299 || code == 0x8278) folded = 'Y';  // ｙ Ｙ
    if (code == 0x828E || code == 0x826D) folded = 'N';  // ｎ Ｎ
    answer_.text[0] = folded;
    answer_.count = 1;
  }
  return &answer_;
}

void Console::printCountFullWidth(std::uint16_t n) {
  // Digits come from repeated division, so collect them and write the highest first.
  std::uint8_t digits[5];
  int used = 0;
  do {
    digits[used++] = static_cast<std::uint8_t>(n % 10);
    n = static_cast<std::uint16_t>(n / 10);
  } while (n != 0);
  while (used > 0) {
    const unsigned code = 0x824Fu + digits[--used];
    putChar(static_cast<std::uint8_t>(code >> 8));
    putChar(static_cast<std::uint8_t>(code & 0xFF));
  }
}

}  // namespace mokuji
