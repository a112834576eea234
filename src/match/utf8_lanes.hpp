// The SSE and AVX2 blocks of the UTF-8 candidate kernels (utf8_kernels.hpp's V), shared by the
// AVX2 instantiation and the AVX-512 one, whose runs end in them. Included after <immintrin.h>
// and inside the including file's target pragma; internal linkage, like the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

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

// 32 lanes a block, and the last bytes of the AVX-512 runs.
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
}  // namespace mokuji
