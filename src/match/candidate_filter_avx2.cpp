// The AVX2 instantiation of the candidate kernels, 32 positions a block. Only this file is
// compiled for AVX2, and only after the headers, so no inline function shared with the rest of
// the program is ever emitted with AVX2 instructions; selectKernel calls in here only when the
// processor runs them.
#include "match/candidate_filter.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "match/candidate_kernels.hpp"

namespace mokuji {
namespace {

struct Avx2 {
  using Reg = __m256i;
  using Mask = std::uint32_t;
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
};

}  // namespace

CandidateKernel selectAvx2Kernel(const CandidatePlan& plan) {
  return {scanFor<Avx2>(plan), Avx2::kWidth, true};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
