// The appearance and columns of UTF-8 characters, and the check of a window.
#include "text/utf8.hpp"

#include <cstring>

namespace mokuji {

namespace {

struct WidthRange {
  char32_t first;
  char32_t last;
};

#include "text/widths.inc"

template <std::size_t N>
bool inRanges(const WidthRange (&ranges)[N], char32_t c) {
  std::size_t low = 0;
  std::size_t high = N;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (ranges[mid].last < c) {
      low = mid + 1;
    } else if (ranges[mid].first > c) {
      high = mid;
    } else {
      return true;
    }
  }
  return false;
}

bool isPrivateUse(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
         (c >= 0x100000 && c <= 0x10FFFD);
}

// Characters that are never shown as they are: they would move or reorder what follows, or
// they stand for nothing.
bool isStandIn(char32_t c) {
  if (c >= 0x80 && c <= 0x9F) return true;                                  // C1 controls
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return true;  // noncharacters
  if (c == 0x061C || c == 0x200E || c == 0x200F) return true;               // direction marks
  if (c >= 0x2028 && c <= 0x202E) return true;  // line and paragraph separators, embeddings
  if (c >= 0x2066 && c <= 0x2069) return true;  // isolates
  return false;
}

}  // namespace

std::size_t encodeUtf8(char32_t c, std::uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | c >> 6);
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | c >> 12);
    out[1] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | c >> 18);
  out[1] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

std::size_t terminalColumns(char32_t c) {
  if (c < 0x300) return 1;
  if (inRanges(kZeroWidthRanges, c) || (c >= 0x200B && c <= 0x200D) || c == 0xFEFF) return 0;
  return inRanges(kWideRanges, c) ? 2 : 1;
}

Utf8Appearance appearanceOf(const DecodedCharacter& character) {
  if (!character.valid) return {Utf8Shown::StandIn, 1, kNoCp932};
  const char32_t c = character.value;
  if (c < 0x20 || c == 0x7F) return {Utf8Shown::Control, 1, static_cast<std::uint16_t>(c)};
  const std::uint16_t code = cp932Code(c);
  if (code != kNoCp932) {
    // The user-defined area is private use: shown as the geta mark, as its Shift-JIS codes are.
    if (isPrivateUse(c)) return {Utf8Shown::Geta, 2, code};
    return {Utf8Shown::Character, static_cast<std::uint8_t>(code < 0x100 ? 1 : 2), code};
  }
  if (isPrivateUse(c)) return {Utf8Shown::Geta, 2, kNoCp932};
  if (isStandIn(c)) return {Utf8Shown::StandIn, 1, kNoCp932};
  return {Utf8Shown::Character, static_cast<std::uint8_t>(terminalColumns(c)), kNoCp932};
}

bool isValidUtf8(const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  while (p < end) {
    // ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const DecodedCharacter c = decodeUtf8(p, end);
    if (c.valid) {
      p += c.length;
      continue;
    }
    // A sequence that the end cut off is no fault of the text: what there is of it must be well
    // formed, and only the end may be missing.
    const auto left = static_cast<std::size_t>(end - p);
    if (left < 4) {
      std::uint8_t padded[4] = {p[0], 0x80, 0x80, 0x80};
      for (std::size_t i = 1; i < left; ++i) padded[i] = p[i];
      // 0x80 continues every lead byte's sequence except where the second byte's range starts
      // higher (E0, F0): those take their lowest second byte instead.
      if (left == 1 && (p[0] == 0xE0)) padded[1] = 0xA0;
      if (left == 1 && (p[0] == 0xF0)) padded[1] = 0x90;
      const DecodedCharacter whole = decodeUtf8(padded, padded + 4);
      if (whole.valid && whole.length > left) return true;
    }
    return false;
  }
  return true;
}

}  // namespace mokuji
