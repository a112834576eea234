// The AVX2 registers of the candidate kernels, 32 positions a block: for the AVX2 kernels and for
// the tail of the AVX-512 ones. Included only after a target pragma for AVX2 (or wider), in a
// file whose kernels run only where the processor does.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "match/candidate_filter.hpp"

namespace mokuji {
namespace {

struct Avx2 {
  using Reg = __m256i;
  using Mask = std::uint32_t;
  using Tail = void;
  static constexpr std::size_t kWidth = 32;
  static constexpr bool kShuffles = true;
  static Reg load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
  }
  static Reg row(const Splat& s) {
    return _mm256_load_si256(reinterpret_cast<const Reg*>(s.bytes));
  }
  static Reg differ(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_min_epu8(a, b); }
  static Reg both(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg never() { return _mm256_set1_epi8(-1); }
  static Mask zeros(Reg a) {
    return static_cast<Mask>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_setzero_si256())));
  }
  struct Hash {
    __m128i shift;
    Reg low;
  };
  static Hash hash(unsigned shift) {
    return {_mm_cvtsi32_si128(static_cast<int>(shift)), _mm256_set1_epi8(0x0F)};
  }
  // Shifting 16-bit lanes moves bits of a byte's neighbour only above the four bits kept.
  static Reg hashOf(Reg a, const Hash& h) {
    return _mm256_and_si256(_mm256_srl_epi16(a, h.shift), h.low);
  }
  static Reg lookup(Reg table, Reg hash) { return _mm256_shuffle_epi8(table, hash); }
  using Table = Reg;
  static std::size_t tablesOf(const QuickSet& s) { return s.tables; }
  static Table tableOf(const QuickSet& s, std::size_t i) { return row(s.table[i]); }
};

}  // namespace
}  // namespace mokuji
