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
inline std::uint64_t lineFeedBits(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ (kOnes * kLF);
  return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

std::uint64_t countWords(const std::uint8_t* p, const std::uint8_t* end) {
  std::uint64_t count = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    count += static_cast<std::uint64_t>(__builtin_popcountll(lineFeedBits(word)));
  }
  for (; p < end; ++p) count += *p == kLF ? 1 : 0;
  return count;
}

#if defined(MOKUJI_HAVE_WIDE_COUNT)

[[gnu::target("avx2,popcnt")]] std::uint64_t countAvx2(const std::uint8_t* p,
                                                       const std::uint8_t* end) {
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLF));
  std::uint64_t count = 0;
  for (; end - p >= 32; p += 32) {
    const __m256i a =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lf);
    count += static_cast<std::uint64_t>(
        _mm_popcnt_u32(static_cast<std::uint32_t>(_mm256_movemask_epi8(a))));
  }
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    count += static_cast<std::uint64_t>(_mm_popcnt_u64(lineFeedBits(word)));
  }
  for (; p < end; ++p) count += *p == kLF ? 1 : 0;
  return count;
}

// The last bytes, fewer than a register, by a masked load that reads none past end.
[[gnu::target("avx2,avx512f,avx512bw,popcnt")]] std::uint64_t countAvx512(const std::uint8_t* p,
                                                                          const std::uint8_t* end) {
  const __m512i lf = _mm512_set1_epi8(static_cast<char>(kLF));
  std::uint64_t count = 0;
  for (; end - p >= 128; p += 128) {
    const __mmask64 a = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), lf);
    const __mmask64 b = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64), lf);
    count += _mm_popcnt_u64(a) + _mm_popcnt_u64(b);
  }
  for (; end - p >= 64; p += 64) {
    count += _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), lf));
  }
  const auto left = static_cast<unsigned>(end - p);
  if (left > 0) {
    const __mmask64 within = (std::uint64_t{1} << left) - 1;
    count +=
        _mm_popcnt_u64(_mm512_mask_cmpeq_epi8_mask(within, _mm512_maskz_loadu_epi8(within, p), lf));
  }
  return count;
}

#endif

Count chooseCount(KernelChoice choice) {
#if defined(MOKUJI_HAVE_WIDE_COUNT)
  if (choice == KernelChoice::Fastest && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("popcnt")) {
    return &countAvx512;
  }
  if ((choice == KernelChoice::Fastest || choice == KernelChoice::Avx2) &&
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
    return &countAvx2;
  }
#endif
  (void)choice;
  return &countWords;
}

}  // namespace

std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end) {
  static const Count count = chooseCount(KernelChoice::Fastest);
  return begin < end ? count(begin, end) : 0;
}

std::uint64_t countLineFeeds(const std::uint8_t* begin, const std::uint8_t* end,
                             KernelChoice choice) {
  return begin < end ? chooseCount(choice)(begin, end) : 0;
}

}  // namespace mokuji
