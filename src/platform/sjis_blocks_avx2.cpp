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

struct Avx2Blocks {
  // The loads are made where they are used, from a padded copy of the last bytes.
  static constexpr bool kMaskedLoads = false;
  struct Block {
    const std::uint8_t* p;
  };
  static Block load(const std::uint8_t* p, std::size_t, bool) { return Block{p}; }
  // The lanes of x in [low, high].
  static std::uint32_t within(__m256i x, std::uint8_t low, std::uint8_t high) {
    const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(low)));
    const __m256i span = _mm256_set1_epi8(static_cast<char>(high - low));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset)));
  }
  static void half(const std::uint8_t* p, std::uint32_t& lead, std::uint32_t& single,
                   std::uint32_t& nextTrail) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    lead = within(x, 0x80, 0x9F) | within(x, 0xE0, 0xFF);
    single = within(x, 0x20, 0x7E) | within(x, 0xA1, 0xDF);
    nextTrail = within(next, 0x40, 0x7E) | within(next, 0x80, 0xFC);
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
  static std::uint8_t* glyphs(const Block&, const std::uint8_t* p, std::uint64_t leadAt,
                              std::uint64_t singleAt, const SjisBlockTables& t, std::uint8_t* o) {
    return glyphsOneByOne(p, leadAt, singleAt, t, o);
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
