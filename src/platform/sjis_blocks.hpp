// The output translation of Shift-JIS text in blocks of 64 bytes, for processors with AVX2 or
// AVX-512: the characters of a block are found from where its lead bytes stand (a byte that is
// no lead byte ends a character, and the lead bytes after it pair off), and a block whose every
// character is translated from a table alone, with no stand-in to make, is written in one go: its
// bytes copied as they are when the output is Shift-JIS and every character is shown as itself,
// else each character's output from the table. A block that holds anything else (a control
// byte, 0xA0 alone, a lead byte whose next byte is no trail byte, a code shown as another when
// the output is Shift-JIS) is left to the character-at-a-time translation
// (SjisOutputStream::translate).
//
// This header is plain data and declarations only: the kernels are compiled for AVX2 and
// AVX-512 (sjis_blocks_avx2.cpp, sjis_blocks_avx512.cpp), chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// What a character becomes: `length` bytes (at most 3) of `bytes`.
struct OutputGlyph {
  std::uint8_t length = 0;
  std::uint8_t bytes[3] = {};
};

// A two-byte code's index in the tables: the lead byte's row (0x80-0x9F are rows 0-31, 0xE0-0xFF
// rows 32-63: the lead byte's low six bits), then the trail byte.
constexpr std::size_t codeIndex(std::uint8_t lead, std::uint8_t trail) {
  return std::size_t{static_cast<std::uint8_t>(lead & 0x3F)} * 256u + trail;
}

// For each lead byte's row, two ranges of trail bytes whose codes are all shown as themselves
// (the row's longest, where 0x7F, no trail byte, may lie inside one): the codes of a block found
// in them need no look-up one by one. A range is [low, low + span]; an empty one has low 0xFF and
// span 0 (0xFF is no trail byte).
struct alignas(64) SelfShownRanges {
  std::uint8_t low[2][64];
  std::uint8_t span[2][64];
};

struct SjisBlockTables {
  const OutputGlyph* pair = nullptr;         // by codeIndex
  const OutputGlyph* single = nullptr;       // the one-byte characters, for the data's use
  const std::uint64_t* selfShown = nullptr;  // bit codeIndex: shown as its own two bytes
  const SelfShownRanges* ranges = nullptr;
  bool sameBytes = false;  // the output is Shift-JIS
};

// Translates blocks from p on (a block may look at the byte after it, the trail of its last lead
// byte; the last bytes before end are a block of their own), and stops at the first block it
// leaves to the character-at-a-time translation, or at end. p is left at a character start.
// Returns the bytes written to out: at most three for each byte passed. out has room for six
// for each byte from p to end, and end - p is at least 16: a kernel may store whole registers
// past the bytes it writes, within that room.
using SjisBlocks = std::size_t (*)(const std::uint8_t*& p, const std::uint8_t* end,
                                   const SjisBlockTables& tables, std::uint8_t* out);

inline constexpr std::size_t kSjisBlockBytes = 64;

// The kernel for this processor (with `widest` false, no wider than AVX2, as the tests compare
// them), or nullptr when it has neither AVX2 nor AVX-512BW.
SjisBlocks sjisBlocks(bool widest = true);

}  // namespace mokuji
