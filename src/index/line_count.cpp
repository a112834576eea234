// The line feed count: 256 bytes a step with AVX-512 or AVX2, where the processor has them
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

// The wide ways count in byte lanes: each compare gives 0xFF (-1) in the lane of an LF, which
// is subtracted from the lane's count. A lane takes at most kLaneSteps such steps before its
// bytes are summed (psadbw adds eight lanes into a 64-bit one) and it starts again from zero, so
// no lane ever passes 255.
constexpr std::size_t kLaneSteps = 255;

[[gnu::target("avx2,popcnt")]] inline __m256i laneSums(__m256i lanes) {
  return _mm256_sad_epu8(lanes, _mm256_setzero_si256());
}

[[gnu::target("avx2,popcnt")]] std::uint64_t countAvx2(const std::uint8_t* p,
                                                       const std::uint8_t* end) {
  const std::uint8_t* const begin = p;
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLF));
  // Eight registers a step into four counts, each of which takes two compares a step.
  constexpr std::size_t kStep = 256;
  constexpr std::size_t kMostSteps = kLaneSteps / 2;
  std::uint64_t count = 0;
  while (static_cast<std::size_t>(end - p) >= kStep) {
    std::size_t steps = static_cast<std::size_t>(end - p) / kStep;
    if (steps > kMostSteps) steps = kMostSteps;
    const std::uint8_t* const stop = p + steps * kStep;
    __m256i c0 = _mm256_setzero_si256();
    __m256i c1 = _mm256_setzero_si256();
    __m256i c2 = _mm256_setzero_si256();
    __m256i c3 = _mm256_setzero_si256();
    for (; p < stop; p += kStep) {
      const auto* v = reinterpret_cast<const __m256i*>(p);
      c0 = _mm256_sub_epi8(c0, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 0), lf));
      c1 = _mm256_sub_epi8(c1, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), lf));
      c2 = _mm256_sub_epi8(c2, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 2), lf));
      c3 = _mm256_sub_epi8(c3, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 3), lf));
      c0 = _mm256_sub_epi8(c0, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 4), lf));
      c1 = _mm256_sub_epi8(c1, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 5), lf));
      c2 = _mm256_sub_epi8(c2, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 6), lf));
      c3 = _mm256_sub_epi8(c3, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 7), lf));
    }
    const __m256i sums = _mm256_add_epi64(_mm256_add_epi64(laneSums(c0), laneSums(c1)),
                                          _mm256_add_epi64(laneSums(c2), laneSums(c3)));
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
             static_cast<std::uint64_t>(_mm_extract_epi64(half, 1));
  }
  for (; end - p >= 32; p += 32) {
    const __m256i a =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lf);
    count += static_cast<std::uint64_t>(
        _mm_popcnt_u32(static_cast<std::uint32_t>(_mm256_movemask_epi8(a))));
  }
  if (p < end && end - begin >= 32) {
    // The last bytes as the end of a register that reaches back over bytes already counted,
    // whose bits are shifted out.
    const auto left = static_cast<unsigned>(end - p);
    const __m256i a =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32)), lf);
    const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
    return count + static_cast<std::uint64_t>(_mm_popcnt_u32(bits >> (32 - left)));
  }
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    count += static_cast<std::uint64_t>(_mm_popcnt_u64(lineFeedBits(word)));
  }
  for (; p < end; ++p) count += *p == kLF ? 1 : 0;
  return count;
}

// Four registers a step, each into a count of its own by a masked add; the last bytes, fewer
// than a register, by a masked load that reads none past end.
[[gnu::target("avx2,avx512f,avx512bw,popcnt")]] std::uint64_t countAvx512(const std::uint8_t* p,
                                                                          const std::uint8_t* end) {
  const __m512i lf = _mm512_set1_epi8(static_cast<char>(kLF));
  const __m512i one = _mm512_set1_epi8(1);
  constexpr std::size_t kStep = 256;
  std::uint64_t count = 0;
  while (static_cast<std::size_t>(end - p) >= kStep) {
    std::size_t steps = static_cast<std::size_t>(end - p) / kStep;
    if (steps > kLaneSteps) steps = kLaneSteps;
    const std::uint8_t* const stop = p + steps * kStep;
    __m512i c0 = _mm512_setzero_si512();
    __m512i c1 = _mm512_setzero_si512();
    __m512i c2 = _mm512_setzero_si512();
    __m512i c3 = _mm512_setzero_si512();
    for (; p < stop; p += kStep) {
      c0 = _mm512_mask_add_epi8(c0, _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), lf), c0, one);
      c1 =
          _mm512_mask_add_epi8(c1, _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64), lf), c1, one);
      c2 = _mm512_mask_add_epi8(c2, _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 128), lf), c2,
                                one);
      c3 = _mm512_mask_add_epi8(c3, _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 192), lf), c3,
                                one);
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sums =
        _mm512_add_epi64(_mm512_add_epi64(_mm512_sad_epu8(c0, zero), _mm512_sad_epu8(c1, zero)),
                         _mm512_add_epi64(_mm512_sad_epu8(c2, zero), _mm512_sad_epu8(c3, zero)));
    std::uint64_t lanes[8];
    _mm512_storeu_si512(lanes, sums);
    for (const std::uint64_t lane : lanes) count += lane;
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
