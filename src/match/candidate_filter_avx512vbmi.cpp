// The folded candidate kernels for processors with AVX-512 VBMI: 32 positions a block, a quick
// set in tables looked up by the byte's low six bits in a 64-entry table held in two registers
// (one two-table permute a table, and no shift or mask to make the index). On the benchmark's
// processor these blocks of 32 take the kana-heavy index in memory 2.4 times as fast as the
// AVX-512 blocks of 64 (whose loads at one and two bytes on cross a cache line every block), and
// a little faster than the AVX2 blocks. The exact kernels stay those of
// candidate_filter_avx512.cpp. As for the other wide files, everything it includes comes before the
// target pragma; selectKernel calls in here only when the processor runs AVX-512BW, VL and VBMI.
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
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")
#endif

#include "match/candidate_kernels.hpp"

namespace mokuji {
namespace {

// A set's 64-entry table is held in two halves, the byte's sixth bit choosing the half; the index
// is the byte itself (the permute reads its low six bits).
struct Avx2Vbmi {
  using Reg = __m256i;
  using Mask = std::uint32_t;
  using Tail = void;
  static constexpr std::size_t kWidth = 32;
  static constexpr bool kShuffles = true;
  struct Table {
    Reg low;
    Reg high;
  };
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
  static Mask zeros(Reg a) { return _mm256_testn_epi8_mask(a, a); }
  struct Hash {};
  static Hash hash(unsigned) { return {}; }
  static Reg hashOf(Reg a, const Hash&) { return a; }
  static std::size_t tablesOf(const QuickSet& s) { return s.wideTables; }
  static Table tableOf(const QuickSet& s, std::size_t i) {
    return {load(s.wideTable[i].bytes), load(s.wideTable[i].bytes + 32)};
  }
  static Reg lookup(const Table& t, Reg index) {
    return _mm256_permutex2var_epi8(t.low, index, t.high);
  }
};

}  // namespace

CandidateKernel selectAvx512Kernel(const CandidatePlan& plan);

CandidateKernel selectAvx512VbmiKernel(const CandidatePlan& plan) {
  if (plan.kind == FilterKind::Exact) return selectAvx512Kernel(plan);
  return {scanFor<Avx2Vbmi>(plan), Avx2Vbmi::kWidth, true};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
