// The AVX2 instantiation of the UTF-8 candidate kernels, 32 lanes a block. Only this file is
// compiled for AVX2, and only after the headers, so no inline function shared with the rest of
// the program is ever emitted with AVX2 instructions; selectUtf8Kernel calls in here only when
// the processor runs them.
#include "match/utf8_candidates.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "match/utf8_kernels.hpp"

namespace mokuji {
namespace {

struct Avx2 {
  using Reg = __m256i;
  static constexpr std::size_t kWidth = 32;
  static Reg load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static Reg eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg both(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg all() { return _mm256_set1_epi8(-1); }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
};

}  // namespace

Utf8CandidateKernel selectAvx2Utf8Kernel(const Utf8CandidatePlan& plan) {
  return {utf8ScanFor<Avx2>(plan), Avx2::kWidth};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
