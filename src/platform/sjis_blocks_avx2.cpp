// The block kernel with AVX2: a block is two registers of 32 bytes. Everything it includes comes
// before the target pragma, so nothing shared with the rest of the program is compiled for AVX2;
// sjisBlocks() hands it out only where the processor runs AVX2.
#include "platform/sjis_blocks.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi")
#endif

#include "platform/sjis_blocks_kernel.hpp"

namespace mokuji {
namespace {

// For each four glyph lengths (0 to 3, two bits each, the first lowest), the shuffle that packs
// their bytes (each glyph a word, its length in the low byte), 16 bytes a shuffle; its last byte,
// past the 12 bytes four glyphs keep at most, is how many they keep (the byte it puts in place
// is left behind with the rest past them).
constexpr std::size_t kPackKeptAt = 15;
struct alignas(16) PackTable {
  std::uint8_t shuffles[256][16];
};
constexpr PackTable kPack = [] {
  PackTable table{};
  for (unsigned index = 0; index < 256; ++index) {
    unsigned kept = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned length = (index >> (2 * k)) & 3u;
      for (unsigned r = 0; r < length; ++r) {
        table.shuffles[index][kept++] = static_cast<std::uint8_t>(4 * k + 1 + r);
      }
    }
    for (unsigned q = kept; q < 16; ++q) table.shuffles[index][q] = 0x80;
    table.shuffles[index][kPackKeptAt] = static_cast<std::uint8_t>(kept);
  }
  return table;
}();

// For each eight bits, the eight words all ones where a bit is set: which of eight places start
// a character, or a two-byte one.
struct alignas(32) LaneMasks {
  std::int32_t lanes[256][8];
};
constexpr LaneMasks kLaneMasks = [] {
  LaneMasks table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned k = 0; k < 8; ++k) table.lanes[bits][k] = ((bits >> k) & 1u) != 0 ? -1 : 0;
  }
  return table;
}();

struct Avx2Blocks {
  // The loads are made where they are used, from a padded copy of the last bytes.
  static constexpr bool kMaskedLoads = false;
  struct Block {
    const std::uint8_t* p;
  };
  static Block load(const std::uint8_t* p, std::size_t, bool) { return Block{p}; }
  // The ranges by signed compares, the bytes as -128 to 127: 0x80-0x9F is below -96, 0xE0-0xFF
  // from -32 to -1, 0xA1-0xDF from -95 to -33, 0x80-0xFC below -3.
  static __m256i above(__m256i v, int low) {
    return _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(low)));
  }
  static __m256i below(__m256i v, int high) {
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high)), v);
  }
  static std::uint32_t bits(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
  static void half(const std::uint8_t* p, std::uint32_t& lead, std::uint32_t& single,
                   std::uint32_t& nextTrail) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    lead = bits(_mm256_or_si256(below(x, -96), _mm256_andnot_si256(above(x, -1), above(x, -33))));
    single = bits(_mm256_or_si256(_mm256_and_si256(above(x, 0x1F), below(x, 0x7F)),
                                  _mm256_and_si256(above(x, -96), below(x, -32))));
    nextTrail = bits(
        _mm256_or_si256(_mm256_and_si256(above(next, 0x3F), below(next, 0x7F)), below(next, -3)));
  }
  static void classify(const Block& b, std::uint64_t& lead, std::uint64_t& single,
                       std::uint64_t& nextTrail) {
    const std::uint8_t* const p = b.p;
    std::uint32_t l0, s0, n0, l1, s1, n1;
    half(p, l0, s0, n0);
    half(p + 32, l1, s1, n1);
    lead = std::uint64_t{l1} << 32 | l0;
    single = std::uint64_t{s1} << 32 | s0;
    nextTrail = std::uint64_t{n1} << 32 | n0;
  }
  // table[x's low six bits] for each lane: a 16-entry shuffle for each quarter of the table,
  // chosen by the index's bits 4 and 5.
  static __m256i lookup(const std::uint8_t* table, __m256i x) {
    const __m256i index = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
    auto quarter = [&](int q) {
      return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_load_si128(
                                     reinterpret_cast<const __m128i*>(table + 16 * q))),
                                 index);
    };
    const __m256i bit4 = _mm256_slli_epi16(x, 3);  // bit 4 of each byte to its top bit
    const __m256i bit5 = _mm256_slli_epi16(x, 2);
    const __m256i low = _mm256_blendv_epi8(quarter(0), quarter(1), bit4);
    const __m256i high = _mm256_blendv_epi8(quarter(2), quarter(3), bit4);
    return _mm256_blendv_epi8(low, high, bit5);
  }
  static std::uint32_t inRangesHalf(const std::uint8_t* p, const SelfShownRanges& r) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    std::uint32_t in = 0;
    for (int k = 0; k < 2; ++k) {
      const __m256i offset = _mm256_sub_epi8(next, lookup(r.low[k], x));
      const __m256i span = lookup(r.span[k], x);
      in |= static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset)));
    }
    return in;
  }
  // The characters eight byte places at a time: a gather of the glyph (each a word: the length
  // in its low byte, the bytes above) of every place that starts a character, none of the
  // others, and the glyphs' bytes of each four places packed by a shuffle chosen by their four
  // lengths. Each four places' shuffle is stored whole, 16 bytes, past what it keeps; the
  // translation's room holds that (translate writes at most three bytes for a byte of a block,
  // and allows six). The gather reads both tables from one base, as the AVX-512 kernel's does.
  [[gnu::always_inline]] static std::uint8_t* glyphs(const Block&, const std::uint8_t* p,
                                                     std::uint64_t leadAt, std::uint64_t singleAt,
                                                     const SjisBlockTables& t, std::uint8_t* o) {
    static_assert(sizeof(OutputGlyph) == 4);
    const std::intptr_t distance =
        reinterpret_cast<std::intptr_t>(t.single) - reinterpret_cast<std::intptr_t>(t.pair);
    constexpr std::intptr_t kFar = std::intptr_t{1} << 30;
    if (distance <= -kFar || distance >= kFar) return glyphsOneByOne(p, leadAt, singleAt, t, o);
    const std::uint64_t starts = leadAt | singleAt;
    const __m256i lowSix = _mm256_set1_epi32(0x3F);
    const __m256i singleBase = _mm256_set1_epi32(static_cast<int>(distance));
    // The lengths of each four glyphs to the bytes of one word, and those to the index of their
    // shuffle (kPack): the four lengths of two bits each, the first lowest, summed with weights.
    const __m256i lengthBytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // Weights 1 and 4 on each two length bytes of a word, then 16 and 256 on the two sums.
    const __m256i lengthWeights = _mm256_set1_epi32(0x04010401);
    const auto* const base = reinterpret_cast<const int*>(t.pair);
    for (unsigned j = 0; j < kSjisBlockBytes; j += 8) {
      const auto startsHere = static_cast<unsigned>((starts >> j) & 0xFF);
      if (startsHere == 0) continue;
      const auto leadsHere = static_cast<unsigned>((leadAt >> j) & 0xFF);
      // p[j + 8], the byte after the block at the last places, may be read (the block's caller).
      const __m256i b =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + j)));
      const __m256i next =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + j + 1)));
      // The byte offsets of codeIndex(lead, trail) and of the one-byte character.
      const __m256i pairAt = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b, lowSix), 10),
                                             _mm256_slli_epi32(next, 2));
      const __m256i singleAt4 = _mm256_add_epi32(singleBase, _mm256_slli_epi32(b, 2));
      const __m256i lead =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks.lanes[leadsHere]));
      const __m256i start =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks.lanes[startsHere]));
      const __m256i at = _mm256_blendv_epi8(singleAt4, pairAt, lead);
      const __m256i glyph = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, start, 1);
      const __m256i lengths =
          _mm256_and_si256(_mm256_shuffle_epi8(glyph, lengthBytes), _mm256_set1_epi32(0x03030303));
      // The index times 16, the shuffle's byte offset in kPack.
      const __m256i at16 = _mm256_madd_epi16(_mm256_maddubs_epi16(lengths, lengthWeights),
                                             _mm256_set1_epi32(0x01000010));
      const std::uint8_t* const low =
          kPack.shuffles[0] + static_cast<unsigned>(_mm256_cvtsi256_si32(at16));
      const std::uint8_t* const high =
          kPack.shuffles[0] + static_cast<unsigned>(_mm256_extract_epi32(at16, 4));
      const __m256i shuffle = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(high)), 1);
      const __m256i packed = _mm256_shuffle_epi8(glyph, shuffle);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
      o += low[kPackKeptAt];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(packed, 1));
      o += high[kPackKeptAt];
    }
    return o;
  }
  static std::uint64_t inRanges(const Block& b, const SelfShownRanges& r) {
    const std::uint8_t* const p = b.p;
    return std::uint64_t{inRangesHalf(p + 32, r)} << 32 | inRangesHalf(p, r);
  }
};

}  // namespace

std::size_t translateBlocksAvx2(const std::uint8_t*& p, const std::uint8_t* end,
                                const SjisBlockTables& tables, std::uint8_t* out) {
  return translateBlocks<Avx2Blocks>(p, end, tables, out);
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
