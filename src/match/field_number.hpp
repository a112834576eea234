// The number a field holds, when it holds nothing else: digits of either width (ASCII or
// full-width, mixed too), with spaces of either width before and after them. `1987`, ` 1986`,
// `１９８７` and `19８9` read as numbers; `1985年`, `昭和60`, `19 85` and an empty field do not.
// The keyword syntax reads the numbers of its ranges by the same characters.
//
// Which characters are digits and spaces is Shift-JIS by nature, so this stays byte-level; a
// UTF-8 index's fields are read by the same rule over its characters (readUtf8FieldNumber): the
// twin's digits and spaces are U+FF10 to U+FF19 and U+3000 there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/sjis.hpp"

namespace mokuji {

// The largest number a field or a keyword can hold: eighteen digits, leading zeros aside. Longer
// digit strings read as no number, so that every number fits its type and JSON's readers.
inline constexpr std::uint64_t kMaxFieldNumber = 999'999'999'999'999'999ULL;

// One character met while reading a number.
struct NumberCharacter {
  enum class Kind : std::uint8_t { Digit, Space, Other };
  Kind kind = Kind::Other;
  std::uint8_t value = 0;   // a digit's value
  std::uint8_t length = 1;  // bytes of the character (1 or 2; 1 for a lead byte at the end)
};

// The character at p (p < end): ASCII or full-width digit, ASCII or ideographic space, or other.
inline NumberCharacter numberCharacter(const std::uint8_t* p, const std::uint8_t* end) {
  using Kind = NumberCharacter::Kind;
  const std::uint8_t b = p[0];
  if (b >= '0' && b <= '9') return {Kind::Digit, static_cast<std::uint8_t>(b - '0'), 1};
  if (b == ' ') return {Kind::Space, 0, 1};
  if (!isLeadByte(b) || end - p < 2) return {Kind::Other, 0, 1};
  const std::uint8_t t = p[1];
  if (b == 0x82 && t >= 0x4F && t <= 0x58)
    return {Kind::Digit, static_cast<std::uint8_t>(t - 0x4F), 2};
  if (b == 0x81 && t == 0x40) return {Kind::Space, 0, 2};
  return {Kind::Other, 0, 2};
}

// A string of digits read one at a time: its value, and whether it grew past kMaxFieldNumber.
struct DigitRun {
  static constexpr std::size_t kMaxSignificant = 18;

  std::uint64_t value = 0;
  std::size_t digits = 0;       // leading zeros included
  std::size_t significant = 0;  // from the first digit that is not 0

  void add(std::uint8_t digit) {
    ++digits;
    if (significant == 0 && digit == 0) return;
    // Eighteen digits never overflow; the value of more is never used.
    if (++significant <= kMaxSignificant) value = value * 10 + digit;
  }
  bool tooLarge() const { return significant > kMaxSignificant; }
};

struct FieldNumber {
  bool valid = false;
  std::uint64_t value = 0;
  // The digits, as byte offsets from where reading began: [digitsBegin, digitsEnd).
  std::size_t digitsBegin = 0;
  std::size_t digitsEnd = 0;
  // Where reading stopped: at end, at a comma or CR that ends the field, or at the first
  // character that cannot belong to a number.
  const std::uint8_t* stop = nullptr;
};

// The general reading of a field as a number, whatever the encoding: `characterAt(p, end)` gives
// the NumberCharacter at p. The spaces before the digits, the digits, the spaces after them: a
// character of the wrong kind for where it stands ends the reading with no number.
template <typename CharacterAt>
FieldNumber readNumberWalk(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t lineEnd,
                           CharacterAt characterAt) {
  using Kind = NumberCharacter::Kind;
  const std::uint8_t* const start = p;
  FieldNumber number;
  DigitRun run;
  enum class Part : std::uint8_t { Before, Digits, After } part = Part::Before;
  bool wrong = false;
  while (p < end) {
    const std::uint8_t b = *p;
    if (b == ',' || b == lineEnd) break;
    const NumberCharacter c = characterAt(p, end);
    if (c.kind == Kind::Other || (c.kind == Kind::Digit && part == Part::After)) {
      wrong = true;
      break;
    }
    if (c.kind == Kind::Digit) {
      if (part == Part::Before) number.digitsBegin = static_cast<std::size_t>(p - start);
      part = Part::Digits;
      run.add(c.value);
      number.digitsEnd = static_cast<std::size_t>(p - start) + c.length;
    } else if (part == Part::Digits) {
      part = Part::After;
    }
    p += c.length;
  }
  number.stop = p;
  number.valid = !wrong && run.digits > 0 && !run.tooLarge();
  if (number.valid) {
    number.value = run.value;
  } else {
    number.digitsBegin = number.digitsEnd = 0;
  }
  return number;
}

// Reads a field from p (a character start) as a number. The field ends at end or at the first
// comma or line end (CR, or LF for a file whose records end so) at a character start, whichever
// comes first, so the same call reads a field span and the first field of a record straight from
// the record's bytes. Reads nothing at or after end. Inline: a search for a year range reads one
// for every record of the file.
inline FieldNumber readFieldNumber(const std::uint8_t* p, const std::uint8_t* end,
                                   std::uint8_t lineEnd = kCR) {
  // Most fields are digits of one width and nothing else: read them without the general walk.
  {
    std::uint64_t value = 0;
    const std::uint8_t* q = p;
    std::size_t digits = 0;
    for (std::uint8_t d; q < end && (d = static_cast<std::uint8_t>(*q - '0')) < 10; ++q) {
      value = value * 10 + d;
      ++digits;
    }
    if (digits == 0) {
      for (std::uint8_t d;
           end - q >= 2 && q[0] == 0x82 && (d = static_cast<std::uint8_t>(q[1] - 0x4F)) < 10;
           q += 2) {
        value = value * 10 + d;
        ++digits;
      }
    }
    if (digits > 0 && digits <= DigitRun::kMaxSignificant &&
        (q == end || *q == ',' || *q == lineEnd)) {
      FieldNumber number;
      number.valid = true;
      number.value = value;
      number.digitsEnd = static_cast<std::size_t>(q - p);
      number.stop = q;
      return number;
    }
  }
  return readNumberWalk(p, end, lineEnd, numberCharacter);
}

// The character at p (p < end) of UTF-8 text, by the twin's rule: ASCII or full-width digit, ASCII
// or ideographic space, or other (a byte that is no part of a well-formed character is one).
inline NumberCharacter utf8NumberCharacter(const std::uint8_t* p, const std::uint8_t* end) {
  using Kind = NumberCharacter::Kind;
  const std::uint8_t b = p[0];
  if (b >= '0' && b <= '9') return {Kind::Digit, static_cast<std::uint8_t>(b - '0'), 1};
  if (b == ' ') return {Kind::Space, 0, 1};
  if (b < 0x80) return {Kind::Other, 0, 1};
  // U+FF10-U+FF19 are EF BC 90-99, U+3000 is E3 80 80; other characters only need their length.
  if (end - p >= 3 && b == 0xEF && p[1] == 0xBC && p[2] >= 0x90 && p[2] <= 0x99) {
    return {Kind::Digit, static_cast<std::uint8_t>(p[2] - 0x90), 3};
  }
  if (end - p >= 3 && b == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return {Kind::Space, 0, 3};
  std::size_t length = 1;
  if (b >= 0xC2 && b <= 0xF4) {
    const std::size_t want = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    while (length < want && p + length < end && (p[length] & 0xC0) == 0x80) ++length;
  }
  return {Kind::Other, 0, static_cast<std::uint8_t>(length)};
}

// readFieldNumber for a UTF-8 index's text: the same numbers, byte offsets of the UTF-8 bytes.
inline FieldNumber readUtf8FieldNumber(const std::uint8_t* p, const std::uint8_t* end,
                                       std::uint8_t lineEnd = kLF) {
  return readNumberWalk(p, end, lineEnd, utf8NumberCharacter);
}

// The number of a field of an index of either encoding.
inline FieldNumber readIndexFieldNumber(bool utf8, const std::uint8_t* p, const std::uint8_t* end,
                                        std::uint8_t lineEnd) {
  return utf8 ? readUtf8FieldNumber(p, end, lineEnd) : readFieldNumber(p, end, lineEnd);
}

}  // namespace mokuji
