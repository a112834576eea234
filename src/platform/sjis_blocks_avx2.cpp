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
  static void classify(const std::uint8_t* p, std::uint64_t& lead, std::uint64_t& single,
                       std::uint64_t& nextTrail) {
    std::uint32_t l0, s0, n0, l1, s1, n1;
    half(p, l0, s0, n0);
    half(p + 32, l1, s1, n1);
    lead = std::uint64_t{l1} << 32 | l0;
    single = std::uint64_t{s1} << 32 | s0;
    nextTrail = std::uint64_t{n1} << 32 | n0;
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
