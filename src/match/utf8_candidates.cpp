// The SSE2 (or plain) instantiation of the UTF-8 candidate kernels, the one-lane test and the
// choice of kernel for the processor.
#include "match/utf8_candidates.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "match/utf8_kernels.hpp"

namespace mokuji {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOKUJI_HAVE_AVX2_UTF8_KERNELS 1
// utf8_candidates_avx2.cpp; to be called only where the processor runs AVX2.
Utf8CandidateKernel selectAvx2Utf8Kernel(const Utf8CandidatePlan& plan);
#endif

namespace {

#if defined(__SSE2__)
struct Sse2 {
  using Reg = __m128i;
  static constexpr std::size_t kWidth = 16;
  static Reg load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg all() { return _mm_set1_epi8(-1); }
  static std::uint32_t bits(Reg a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
};
using Portable = Sse2;
#else
struct Bytewise {
  using Reg = std::uint8_t;
  static constexpr std::size_t kWidth = 1;
  static Reg load(const std::uint8_t* p) { return *p; }
  static Reg splat(std::uint8_t b) { return b; }
  static Reg eq(Reg a, Reg b) { return a == b ? 0xFF : 0; }
  static Reg either(Reg a, Reg b) { return a | b; }
  static Reg both(Reg a, Reg b) { return a & b; }
  static Reg zero() { return 0; }
  static Reg all() { return 0xFF; }
  static std::uint32_t bits(Reg a) { return a & 1u; }
};
using Portable = Bytewise;
#endif

}  // namespace

bool utf8CandidateAt(const Utf8CandidatePlan& plan, const std::uint8_t* e,
                     const std::uint8_t* end) {
  if (plan.everyPosition) return true;
  bool anchor = false;
  for (std::size_t i = 0; i < plan.anchorCount && !anchor; ++i) anchor = e[0] == plan.last[i];
  if (!anchor || plan.nextCount == 0) return anchor;
  for (std::size_t j = 0; j < plan.nextCount; ++j) {
    if (end - e > plan.offset[j] && e[plan.offset[j]] == plan.next[j]) return true;
  }
  return false;
}

Utf8CandidateKernel selectUtf8Kernel(const Utf8CandidatePlan& plan, Utf8KernelChoice choice) {
#if defined(MOKUJI_HAVE_AVX2_UTF8_KERNELS)
  if (choice == Utf8KernelChoice::Fastest && __builtin_cpu_supports("avx2")) {
    return selectAvx2Utf8Kernel(plan);
  }
#endif
  (void)choice;
  return {utf8ScanFor<Portable>(plan), Portable::kWidth};
}

}  // namespace mokuji
