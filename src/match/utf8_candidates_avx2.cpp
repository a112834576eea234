// The AVX2 instantiation of the UTF-8 candidate kernels, 32 lanes a block (16 for the last bytes
// of a run). Only this file is compiled for AVX2, and only after the headers, so no inline
// function shared with the rest of the program is ever emitted with AVX2 instructions;
// selectUtf8Kernel calls in here only when the processor runs them.
#include "match/utf8_candidates.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "match/utf8_kernels.hpp"

namespace mokuji {
namespace {

// The last bytes of a run, before the one-by-one tail, 16 lanes a block.
struct Sse {
  using Reg = __m128i;
  using Test = __m128i;
  using Tail = void;
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kShuffles = true;
  using Hash = __m128i;
  static Hash hash(unsigned shift) { return _mm_cvtsi32_si128(static_cast<int>(shift)); }
  // Shifting 16-bit lanes moves bits of a byte's neighbour only above the four bits kept.
  static Reg hashOf(Reg a, Hash shift) {
    return _mm_and_si128(_mm_srl_epi16(a, shift), _mm_set1_epi8(0x0F));
  }
  static Reg table(const std::uint8_t* t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  }
  static Reg lookup(Reg table, Reg hash) { return _mm_shuffle_epi8(table, hash); }
  static Reg load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static std::uint64_t bits(Reg a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
};

struct Avx2 {
  using Reg = __m256i;
  using Test = __m256i;
  using Tail = Sse;
  static constexpr std::size_t kWidth = 32;
  static constexpr bool kShuffles = true;
  using Hash = __m128i;
  static Hash hash(unsigned shift) { return _mm_cvtsi32_si128(static_cast<int>(shift)); }
  // Shifting 16-bit lanes moves bits of a byte's neighbour only above the four bits kept.
  static Reg hashOf(Reg a, Hash shift) {
    return _mm256_and_si256(_mm256_srl_epi16(a, shift), _mm256_set1_epi8(0x0F));
  }
  static Reg table(const std::uint8_t* t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  }
  static Reg lookup(Reg table, Reg hash) { return _mm256_shuffle_epi8(table, hash); }
  static Reg load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static Reg eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
  static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg both(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static std::uint64_t bits(Reg a) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)); }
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
