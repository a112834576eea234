// The block kernel with AVX-512: a block is one register. As for the AVX2 file, everything it
// includes comes before the target pragma; sjisBlocks() hands it out only where the processor
// runs AVX-512BW and AVX-512VBMI (the byte permute that looks a row's ranges up).
#include "platform/sjis_blocks.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi,bmi"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi,bmi")
#endif

#include "platform/sjis_blocks_kernel.hpp"

namespace mokuji {
namespace {

struct Avx512Blocks {
  // The lanes of x in [low, high].
  static std::uint64_t within(__m512i x, std::uint8_t low, std::uint8_t high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(low))),
                                  _mm512_set1_epi8(static_cast<char>(high - low)));
  }
  static void classify(const std::uint8_t* p, std::uint64_t& lead, std::uint64_t& single,
                       std::uint64_t& nextTrail) {
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    lead = within(x, 0x80, 0x9F) | within(x, 0xE0, 0xFF);
    single = within(x, 0x20, 0x7E) | within(x, 0xA1, 0xDF);
    nextTrail = within(next, 0x40, 0x7E) | within(next, 0x80, 0xFC);
  }
  // The byte permute takes the row from the low six bits of each lead byte itself. (Its zeroing
  // form: GCC 12's plain one starts from an undefined register, which -Wmaybe-uninitialized
  // takes for a fault.)
  static __m512i permute(__m512i index, const std::uint8_t* table) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, _mm512_load_si512(table));
  }
  static std::uint64_t inRanges(const std::uint8_t* p, const SelfShownRanges& r) {
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    std::uint64_t in = 0;
    for (int k = 0; k < 2; ++k) {
      const __m512i low = permute(x, r.low[k]);
      const __m512i span = permute(x, r.span[k]);
      in |= _mm512_cmple_epu8_mask(_mm512_sub_epi8(next, low), span);
    }
    return in;
  }
};

}  // namespace

std::size_t translateBlocksAvx512(const std::uint8_t*& p, const std::uint8_t* end,
                                  const SjisBlockTables& tables, std::uint8_t* out) {
  return translateBlocks<Avx512Blocks>(p, end, tables, out);
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
