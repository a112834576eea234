// The AVX-512 instantiation of the candidate kernels, 64 positions a block, with the AVX2 blocks
// for the last bytes before the one-by-one tail (so a short record is not left to the tail). As
// for the AVX2 file, everything it includes comes before the target pragma; selectKernel calls in
// here only when the processor runs AVX-512BW.
#include "match/candidate_filter.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
#endif

#include "match/candidate_avx2.hpp"
#include "match/candidate_kernels.hpp"

namespace mokuji {
namespace {

struct Avx512 {
  using Reg = __m512i;
  using Mask = std::uint64_t;
  using Tail = Avx2;
  static constexpr std::size_t kWidth = 64;
  static constexpr bool kShuffles = true;
  static Reg load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
  static Reg row(const Splat& s) { return _mm512_load_si512(s.bytes); }
  static Reg differ(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Reg either(Reg a, Reg b) { return _mm512_min_epu8(a, b); }
  static Reg both(Reg a, Reg b) { return _mm512_or_si512(a, b); }
  static Reg never() { return _mm512_set1_epi8(-1); }
  static Mask zeros(Reg a) { return _mm512_testn_epi8_mask(a, a); }
  struct Hash {
    __m128i shift;
    Reg low;
  };
  static Hash hash(unsigned shift) {
    return {_mm_cvtsi32_si128(static_cast<int>(shift)), _mm512_set1_epi8(0x0F)};
  }
  // Shifting 16-bit lanes moves bits of a byte's neighbour only above the four bits kept.
  static Reg hashOf(Reg a, const Hash& h) {
    return _mm512_and_si512(_mm512_srl_epi16(a, h.shift), h.low);
  }
  static Reg lookup(Reg table, Reg hash) { return _mm512_shuffle_epi8(table, hash); }
  using Table = Reg;
  static std::size_t tablesOf(const QuickSet& s) { return s.tables; }
  static Table tableOf(const QuickSet& s, std::size_t i) { return row(s.table[i]); }
};

}  // namespace

CandidateKernel selectAvx512Kernel(const CandidatePlan& plan) {
  return {scanFor<Avx512>(plan), Avx512::kWidth, true};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
