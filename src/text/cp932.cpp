// The CP932 tables, computed at compile time from the generated rows.
#include "text/cp932.hpp"

namespace mokuji {

namespace {

struct Cp932Row {
  std::uint8_t lead;
  const char16_t* characters;  // trail 0x40-0x7E, then 0x80-0xFC
};
struct Cp932Run {
  std::uint16_t code;
  char16_t character;
  std::uint16_t count;
};
struct Cp932Extra {
  char16_t character;
  std::uint16_t code;
};

#include "text/cp932_rows.inc"

using cp932_detail::DecodeTable;
using cp932_detail::EncodeTable;

constexpr std::size_t kTrails = 0xFC - 0x40;  // 0x40-0xFC without 0x7F

constexpr unsigned trailAt(std::size_t i) { return 0x40 + static_cast<unsigned>(i) + (i >= 0x3F); }
constexpr std::size_t rowOf(unsigned lead) {
  return lead < 0xE0 ? lead - 0x80u : lead - 0xE0u + 32u;
}

// Calls f(code, character) for every two-byte code that has a character.
template <typename F>
constexpr void forEachTwoByteCode(F f) {
  for (const Cp932Row& row : kCp932Rows) {
    for (std::size_t i = 0; i < kTrails; ++i) {
      if (row.characters[i] != kNoCharacter) {
        f(static_cast<std::uint16_t>(row.lead << 8 | trailAt(i)), row.characters[i]);
      }
    }
  }
  for (const Cp932Run& run : kCp932Runs) {
    for (unsigned k = 0; k < run.count; ++k) {
      f(static_cast<std::uint16_t>(run.code + k), static_cast<char16_t>(run.character + k));
    }
  }
}

constexpr DecodeTable buildDecode() {
  DecodeTable t{};
  for (char16_t& c : t.of) c = kNoCharacter;
  forEachTwoByteCode(
      [&](std::uint16_t code, char16_t c) { t.of[rowOf(code >> 8) * 256 + (code & 0xFF)] = c; });
  return t;
}

// Of two codes with one character, the one iconv takes the character as: the IBM extensions
// (0xFA40-0xFC4B) before their NEC-selected copies (0xED40-0xEEFC), otherwise the lower code
// (the JIS rows before NEC row 13 and the IBM extensions).
constexpr bool preferred(std::uint16_t code, std::uint16_t over) {
  const bool necSelected = (code >> 8) == 0xED || (code >> 8) == 0xEE;
  const bool overNecSelected = (over >> 8) == 0xED || (over >> 8) == 0xEE;
  if (necSelected != overNecSelected) return overNecSelected;
  return code < over;
}

constexpr EncodeTable buildEncode() {
  EncodeTable t{};
  std::size_t used = 1;  // block 0 stays empty
  for (auto& block : t.blocks) {
    for (std::uint16_t& code : block) code = kNoCp932;
  }
  auto set = [&](char32_t c, std::uint16_t code) {
    const auto high = static_cast<std::size_t>(c >> 8);
    if (t.blockOf[high] == 0) {
      if (used == EncodeTable::kMaxBlocks) throw "more blocks than EncodeTable::kMaxBlocks";
      t.blockOf[high] = static_cast<std::uint8_t>(used++);
    }
    std::uint16_t& slot = t.blocks[t.blockOf[high]][c & 0xFF];
    if (slot == kNoCp932 || preferred(code, slot)) slot = code;
  };
  for (unsigned b = 0; b < 0x80; ++b) set(b, static_cast<std::uint16_t>(b));
  for (unsigned b = 0xA1; b <= 0xDF; ++b) set(0xFF61 + (b - 0xA1), static_cast<std::uint16_t>(b));
  forEachTwoByteCode([&](std::uint16_t code, char16_t c) { set(c, code); });
  for (const Cp932Extra& extra : kCp932Extras) set(extra.character, extra.code);
  return t;
}

}  // namespace

std::size_t charactersOfCode(std::uint16_t code, char32_t* out) {
  std::size_t n = 0;
  const char16_t own = cp932Character(code);
  if (own != kNoCharacter && cp932Code(own) == code) out[n++] = own;
  for (const Cp932Extra& extra : kCp932Extras) {
    if (extra.code == code && n < kMaxCharactersOfCode) out[n++] = extra.character;
  }
  return n;
}

namespace cp932_detail {
constexpr EncodeTable kEncode = buildEncode();
constexpr DecodeTable kDecode = buildDecode();
}  // namespace cp932_detail

}  // namespace mokuji
