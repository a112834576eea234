// The AVX-512BW instantiation of the UTF-8 candidate kernels, 64 lanes a block, with blocks of 32
// and 16 for the last bytes of a run (so a short record is not left to the one-by-one tail). As for
// the AVX2 file, everything it includes comes before the target pragma; selectUtf8Kernel calls in
// here only when the processor runs AVX-512BW.
#include "match/utf8_candidates.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
#endif

#include "match/utf8_kernels.hpp"
#include "match/utf8_lanes.hpp"

namespace mokuji {
namespace {

// The blocks of the last bytes are utf8_lanes.hpp's AVX2 and SSE ones (AVX-512BW brings no mask
// compares for them without AVX-512VL).

// A 64-lane block's test is a distance, zero in the lanes that pass: equality is the exclusive or
// of two bytes, "either" the smaller distance and "both" their bitwise or, so every step stays in
// vector registers, and one comparison with zero at the end makes the mask.
struct Avx512 {
  using Reg = __m512i;
  using Test = __m512i;
  using Tail = Avx2;
  static constexpr std::size_t kWidth = 64;
  static constexpr bool kShuffles = true;
  using Hash = __m128i;
  static Hash hash(unsigned shift) { return _mm_cvtsi32_si128(static_cast<int>(shift)); }
  // Shifting 16-bit lanes moves bits of a byte's neighbour only above the four bits kept.
  static Reg hashOf(Reg a, Hash shift) {
    return _mm512_and_si512(_mm512_srl_epi16(a, shift), _mm512_set1_epi8(0x0F));
  }
  static Reg table(const std::uint8_t* t) {
    long long low = 0;
    long long high = 0;
    std::memcpy(&low, t, 8);
    std::memcpy(&high, t + 8, 8);
    return _mm512_set_epi64(high, low, high, low, high, low, high, low);
  }
  static Reg lookup(Reg table, Reg hash) { return _mm512_shuffle_epi8(table, hash); }
  static Reg load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
  static Reg splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
  static Test eq(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Test either(Test a, Test b) { return _mm512_min_epu8(a, b); }
  static Test both(Test a, Test b) { return _mm512_or_si512(a, b); }
  static std::uint64_t bits(Test a) { return _mm512_testn_epi8_mask(a, a); }
};

}  // namespace

Utf8CandidateKernel selectAvx512Utf8Kernel(const Utf8CandidatePlan& plan) {
  return {utf8ScanFor<Avx512>(plan), Avx512::kWidth};
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
