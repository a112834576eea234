// The fold rules and the tables computed from them at compile time.
//
// The rules below are the only statement of what folds to what: foldOneByteRule for one-byte
// characters, foldTwoByteRule for two-byte codes (its ranges are tried in order, and whatever no
// range claims takes the table step over kKatakanaRows). Nothing at run time evaluates them; the
// tables kFoldOneByte and kFoldLowCodes hold their results.
#include "match/fold.hpp"

namespace mokuji {
namespace {

constexpr FoldedUnit oneByteUnit(unsigned byte) {
  FoldedUnit unit;
  unit.bytes[0] = static_cast<std::uint8_t>(byte);
  unit.size = 1;
  return unit;
}

constexpr FoldedUnit twoByteUnit(unsigned first, unsigned second) {
  FoldedUnit unit;
  unit.bytes[0] = static_cast<std::uint8_t>(first);
  unit.bytes[1] = static_cast<std::uint8_t>(second);
  unit.size = 2;
  return unit;
}

constexpr FoldedUnit codeUnit(unsigned code) { return twoByteUnit(code >> 8, code & 0xFF); }

struct KatakanaRow {
  std::uint16_t source;
  FoldedUnit replacement;
};

constexpr KatakanaRow one(std::uint16_t source, unsigned byte) {
  return {source, oneByteUnit(byte)};
}
constexpr KatakanaRow voiced(std::uint16_t source, unsigned byte, unsigned mark) {
  return {source, twoByteUnit(byte, mark)};
}

// Full-width katakana to their half-width forms (voiced and semi-voiced syllables as the base
// and its mark), then the long-vowel sign, the full-width minus and the ideographic space.
// Searched from the first row; the order is part of the rule.
constexpr KatakanaRow kKatakanaRows[] = {
    one(0x8340, 0xA7),          one(0x8341, 0xB1),          one(0x8342, 0xA8),
    one(0x8343, 0xB2),          one(0x8344, 0xA9),          one(0x8345, 0xB3),
    one(0x8346, 0xAA),          one(0x8347, 0xB4),          one(0x8348, 0xAB),
    one(0x8349, 0xB5),          one(0x834A, 0xB6),          voiced(0x834B, 0xB6, 0xDE),
    one(0x834C, 0xB7),          voiced(0x834D, 0xB7, 0xDE), one(0x834E, 0xB8),
    voiced(0x834F, 0xB8, 0xDE), one(0x8350, 0xB9),          voiced(0x8351, 0xB9, 0xDE),
    one(0x8352, 0xBA),          voiced(0x8353, 0xBA, 0xDE), one(0x8354, 0xBB),
    voiced(0x8355, 0xBB, 0xDE), one(0x8356, 0xBC),          voiced(0x8357, 0xBC, 0xDE),
    one(0x8358, 0xBD),          voiced(0x8359, 0xBD, 0xDE), one(0x835A, 0xBE),
    voiced(0x835B, 0xBE, 0xDE), one(0x835C, 0xBF),          voiced(0x835D, 0xBF, 0xDE),
    one(0x835E, 0xC0),          voiced(0x835F, 0xC0, 0xDE), one(0x8360, 0xC1),
    voiced(0x8361, 0xC1, 0xDE), one(0x8362, 0xAF),          one(0x8363, 0xC2),
    voiced(0x8364, 0xC2, 0xDE), one(0x8365, 0xC3),          voiced(0x8366, 0xC3, 0xDE),
    one(0x8367, 0xC4),          voiced(0x8368, 0xC4, 0xDE), one(0x8369, 0xC5),
    one(0x836A, 0xC6),          one(0x836B, 0xC7),          one(0x836C, 0xC8),
    one(0x836D, 0xC9),          one(0x836E, 0xCA),          voiced(0x836F, 0xCA, 0xDE),
    voiced(0x8370, 0xCA, 0xDF), one(0x8371, 0xCB),          voiced(0x8372, 0xCB, 0xDE),
    voiced(0x8373, 0xCB, 0xDF), one(0x8374, 0xCC),          voiced(0x8375, 0xCC, 0xDE),
    voiced(0x8376, 0xCC, 0xDF), one(0x8377, 0xCD),          voiced(0x8378, 0xCD, 0xDE),
    voiced(0x8379, 0xCD, 0xDF), one(0x837A, 0xCE),          voiced(0x837B, 0xCE, 0xDE),
    voiced(0x837C, 0xCE, 0xDF), one(0x837D, 0xCF),          one(0x837E, 0xD0),
    one(0x8380, 0xD1),          one(0x8381, 0xD2),          one(0x8382, 0xD3),
    one(0x8383, 0xAC),          one(0x8384, 0xD4),          one(0x8385, 0xAD),
    one(0x8386, 0xD5),          one(0x8387, 0xAE),          one(0x8388, 0xD6),
    one(0x8389, 0xD7),          one(0x838A, 0xD8),          one(0x838B, 0xD9),
    one(0x838C, 0xDA),          one(0x838D, 0xDB),          one(0x838F, 0xDC),
    one(0x8392, 0xA6),          one(0x8393, 0xDD),          voiced(0x8394, 0xB3, 0xDE),
    one(0x815B, 0x2D),          one(0x817C, 0x2D),          one(0x8140, 0x20),
};
static_assert(std::size(kKatakanaRows) == 84);

constexpr FoldedUnit tableStep(unsigned code) {
  for (const KatakanaRow& row : kKatakanaRows) {
    if (row.source == code) return row.replacement;
  }
  return codeUnit(code);
}

constexpr FoldedUnit foldOneByteRule(unsigned byte) {
  if (byte == 0xB0) return oneByteUnit(0x2D);
  if (byte >= 0x61 && byte <= 0x7A) return oneByteUnit(byte - 0x20);
  return oneByteUnit(byte);
}

// code is lead * 256 + trail, whatever the trail byte.
constexpr FoldedUnit foldTwoByteRule(unsigned code) {
  if (code >= 0x85DE) return codeUnit(code);
  if (code >= 0x824F && code <= 0x8279) return oneByteUnit(code - 0x821F);
  if (code >= 0x8281 && code <= 0x829A) return oneByteUnit((code - 0x8220) & 0xDF);
  if (code >= 0x829F && code <= 0x82F1)
    return tableStep(code <= 0x82DD ? code + 0xA1 : code + 0xA2);
  if (code >= 0x8540 && code <= 0x857E) return oneByteUnit(code - 0x851F);
  if (code >= 0x8581 && code <= 0x859E) {
    const unsigned byte = code - 0x8520;
    return oneByteUnit(byte < 0x7B ? byte & 0xDF : byte);
  }
  if (code >= 0x859F && code <= 0x85DD) return oneByteUnit(code - 0x84FE);
  return tableStep(code);
}

constexpr PackedUnit pack(const FoldedUnit& unit) {
  return static_cast<PackedUnit>(unit.size == 1 ? unit.bytes[0]
                                                : unit.bytes[0] << 8 | unit.bytes[1]);
}

constexpr std::array<PackedUnit, 256> buildOneByteTable() {
  std::array<PackedUnit, 256> table{};
  // Lead bytes come back as themselves, which is what the one-byte rule gives them too.
  for (unsigned byte = 0; byte < 256; ++byte) table[byte] = pack(foldOneByteRule(byte));
  return table;
}

constexpr std::array<PackedUnit, kFoldIdentityFrom - kFoldTableFirstCode> buildLowCodeTable() {
  std::array<PackedUnit, kFoldIdentityFrom - kFoldTableFirstCode> table{};
  for (unsigned i = 0; i < table.size(); ++i)
    table[i] = pack(foldTwoByteRule(kFoldTableFirstCode + i));
  return table;
}

// What the packed form and the table's extent rely on.
constexpr bool packedFormsAreDistinct() {
  for (unsigned code = kFoldTableFirstCode; code < kFoldIdentityFrom; ++code) {
    const FoldedUnit unit = foldTwoByteRule(code);
    if (unit.size == 2 && unit.bytes[0] == 0) return false;
  }
  return true;
}
constexpr bool highCodesFoldToThemselves() {
  for (unsigned code = kFoldIdentityFrom; code <= 0xFFFF; ++code) {
    if (!isLeadByte(static_cast<std::uint8_t>(code >> 8))) continue;
    if (!(foldTwoByteRule(code) == codeUnit(code))) return false;
  }
  return true;
}
static_assert(packedFormsAreDistinct());
static_assert(highCodesFoldToThemselves());

}  // namespace

constexpr std::array<PackedUnit, 256> kFoldOneByte = buildOneByteTable();
constexpr std::array<PackedUnit, kFoldIdentityFrom - kFoldTableFirstCode> kFoldLowCodes =
    buildLowCodeTable();

FoldResult foldUnit(const std::uint8_t* text, std::size_t available) {
  const PackedFold fold = foldPacked(text, available);
  FoldResult result;
  if (isTwoByteUnit(fold.unit)) {
    result.unit = twoByteUnit(fold.unit >> 8, fold.unit & 0xFF);
  } else {
    result.unit = oneByteUnit(fold.unit);
  }
  result.sourceLength = fold.sourceLength;
  return result;
}

}  // namespace mokuji
