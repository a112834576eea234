// The line feed count: 64 bytes a step with AVX-512, 32 with AVX2, where the processor has them
// (chosen once, at the first call), else a word of 8 bytes at a time.
#include "index/line_count.hpp"

#include <cstddef>
#include <cstring>

#include "text/sjis.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MOKUJI_HAVE_WIDE_COUNT 1
#endif

namespace mokuji {

namespace {

using Count = std::uint64_t (*)(const std::uint8_t*, const std::uint8_t*);

// Eight bytes at a time: a byte of x ^ LF is zero where an LF stands, and the high bit of each
// byte of the sum below is set for exactly those (no carry crosses a byte: each byte's low seven
// bits plus 0x7F stay below 0x100).
std::uint64_t countWords(const std::uint8_t* p, const std::uint8_t* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t count = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ (kOnes * kLF);
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
    count += static_cast<std::uint64_t>(__builtin_popcountll(zero));
  }
  for (; p < end; ++p) count += *p == kLF ? 1 : 0;
  return count;
}

#if defined(MOKUJI_HAVE_WIDE_COUNT)

[[gnu::target("avx2,popcnt")]] std::uint64_t countAvx2(const std::uint8_t* p,
                                                       const std::uint8_t* end) {
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLF));
  std::uint64_t count = 0;
  for (; end - p >= 64; p += 64) {
    const __m256i a =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lf);
    const __m256i b =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), lf);
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(b));
    count += static_cast<std::uint64_t>(
        __builtin_popcountll(static_cast<std::uint64_t>(high) << 32 | low));
  }
  return count + countWords(p, end);
}

[[gnu::target("avx2,avx512f,avx512bw,popcnt")]] std::uint64_t countAvx512(const std::uint8_t* p,
                                                                          const std::uint8_t* end) {
  const __m512i lf = _mm512_set1_epi8(static_cast<char>(kLF));
  std::uint64_t count = 0;
  for (; end - p >= 128; p += 128) {
    const __mmask64 a = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), lf);
    const __mmask64 b = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64), lf);
    count += static_cast<std::uint64_t>(__builtin_popcountll(a) + __builtin_popcountll(b));
  }
  return count + countAvx2(p, end);
}

#endif

Count chooseCount() {
#if defined(MOKUJI_HAVE_WIDE_COUNT)
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt")) return &countAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return &countAvx2;
#endif
  return &countWords;
}

}  // namespace

std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end) {
  static const Count count = chooseCount();
  return begin < end ? count(begin, end) : 0;
}

}  // namespace mokuji
