// The Shift-JIS byte rules, the control bytes the program acts on and the line block: the bottom
// of the program, included by every layer above and including nothing of ours.
//
// Text is walked left to right from a known character boundary: a lead byte and the byte after it
// (its trail byte, whatever its value) are one character, every other byte is a character of its
// own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/limits.hpp"

namespace mokuji {

// 0x80-0x9F and 0xE0-0xFF begin a two-byte character.
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// The bytes that can follow a lead byte in a character that exists. A lead byte followed by any
// other byte is no character when shown.
constexpr bool isTrailByte(std::uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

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
inline constexpr std::uint8_t kKeywordLineCapacity = kKeywordBytes + 1;
inline constexpr std::uint8_t kAnswerLineCapacity = 3;

}  // namespace mokuji
