// The UTF-8 candidate kernels, written once over a vector type V and instantiated once per
// instruction set (utf8_candidates.cpp, utf8_candidates_avx2.cpp). Everything here has internal
// linkage, so each instantiation stays in its translation unit, under the target that made it.
//
// V provides Reg, kWidth, load (unaligned), splat, eq, either, both, zero, all and bits (one bit
// per byte lane, lane 0 lowest).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "match/utf8_candidates.hpp"

namespace mokuji {
namespace {

template <class V, std::size_t kAnchors, std::size_t kNexts>
struct Utf8Regs {
  typename V::Reg last[kAnchors];
  typename V::Reg next[kNexts == 0 ? 1 : kNexts];
  std::size_t offset[kNexts == 0 ? 1 : kNexts];
};

// The plan's bytes in registers; a set smaller than the registers repeats its first byte, which
// changes nothing.
template <class V, std::size_t kAnchors, std::size_t kNexts>
Utf8Regs<V, kAnchors, kNexts> splatUtf8(const Utf8CandidatePlan& plan) {
  Utf8Regs<V, kAnchors, kNexts> regs;
  for (std::size_t i = 0; i < kAnchors; ++i) {
    regs.last[i] = V::splat(plan.last[i < plan.anchorCount ? i : 0]);
  }
  for (std::size_t j = 0; j < kNexts; ++j) {
    const std::size_t k = j < plan.nextCount ? j : 0;
    regs.next[j] = V::splat(plan.next[k]);
    regs.offset[j] = plan.offset[k];
  }
  return regs;
}

template <class V, std::size_t kAnchors, std::size_t kNexts>
inline typename V::Reg testUtf8(const Utf8Regs<V, kAnchors, kNexts>& regs, const std::uint8_t* p) {
  const typename V::Reg at = V::load(p);
  typename V::Reg r = V::eq(at, regs.last[0]);
#pragma GCC unroll 8
  for (std::size_t i = 1; i < kAnchors; ++i) r = V::either(r, V::eq(at, regs.last[i]));
  if constexpr (kNexts > 0) {
    typename V::Reg n = V::eq(V::load(p + regs.offset[0]), regs.next[0]);
#pragma GCC unroll 8
    for (std::size_t j = 1; j < kNexts; ++j) {
      n = V::either(n, V::eq(V::load(p + regs.offset[j]), regs.next[j]));
    }
    r = V::both(r, n);
  }
  return r;
}

template <class V, std::size_t kAnchors, std::size_t kNexts>
std::size_t scanUtf8(const Utf8CandidatePlan& plan, const std::uint8_t* from,
                     const std::uint8_t* end, std::size_t maxBlocks, Utf8CandidateBlock* found,
                     std::size_t* tested) {
  const Utf8Regs<V, kAnchors, kNexts> regs = splatUtf8<V, kAnchors, kNexts>(plan);
  const std::size_t reach = V::kWidth + kUtf8NextReach;
  const std::uint8_t* p = from;
  std::size_t blocks = 0;
  std::size_t count = 0;
  // Four blocks a round: most rounds find nothing.
  while (blocks + 4 <= maxBlocks && static_cast<std::size_t>(end - p) >= 3 * V::kWidth + reach) {
    const typename V::Reg a = testUtf8<V>(regs, p);
    const typename V::Reg b = testUtf8<V>(regs, p + V::kWidth);
    const typename V::Reg c = testUtf8<V>(regs, p + 2 * V::kWidth);
    const typename V::Reg d = testUtf8<V>(regs, p + 3 * V::kWidth);
    if (V::bits(V::either(V::either(a, b), V::either(c, d))) != 0) {
      const typename V::Reg round[4] = {a, b, c, d};
      for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t mask = V::bits(round[i]);
        if (mask != 0) {
          found[count++] = {static_cast<std::uint32_t>(p - from + i * V::kWidth), mask};
        }
      }
    }
    p += 4 * V::kWidth;
    blocks += 4;
  }
  while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= reach) {
    const std::uint32_t mask = V::bits(testUtf8<V>(regs, p));
    if (mask != 0) found[count++] = {static_cast<std::uint32_t>(p - from), mask};
    p += V::kWidth;
    ++blocks;
  }
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

template <class V>
std::size_t scanUtf8Everything(const Utf8CandidatePlan&, const std::uint8_t* from,
                               const std::uint8_t* end, std::size_t maxBlocks,
                               Utf8CandidateBlock* found, std::size_t* tested) {
  std::size_t blocks = 0;
  while (blocks < maxBlocks && static_cast<std::size_t>(end - from) >= (blocks + 1) * V::kWidth) {
    found[blocks] = {static_cast<std::uint32_t>(blocks * V::kWidth),
                     static_cast<std::uint32_t>((std::uint64_t{1} << V::kWidth) - 1)};
    ++blocks;
  }
  *tested = blocks * V::kWidth;
  return blocks;
}

inline constexpr std::size_t kUtf8AnchorSizes[] = {1, 2, 3, 4, 5, 6, 8};
inline constexpr std::size_t kUtf8NextSizes[] = {0, 1, 2, 3, 4, 5, 6, 8};
inline constexpr std::size_t kUtf8AnchorClasses = std::size(kUtf8AnchorSizes);
inline constexpr std::size_t kUtf8NextClasses = std::size(kUtf8NextSizes);

template <class V, std::size_t... kShape>
constexpr std::array<Utf8CandidateScan, kUtf8AnchorClasses * kUtf8NextClasses> utf8Kernels(
    std::index_sequence<kShape...>) {
  return {&scanUtf8<V, kUtf8AnchorSizes[kShape / kUtf8NextClasses],
                    kUtf8NextSizes[kShape % kUtf8NextClasses]>...};
}

inline std::size_t sizeClass(std::size_t count, const std::size_t* sizes, std::size_t classes) {
  std::size_t c = 0;
  while (c + 1 < classes && sizes[c] < count) ++c;
  return c;
}

template <class V>
Utf8CandidateScan utf8ScanFor(const Utf8CandidatePlan& plan) {
  if (plan.everyPosition || plan.anchorCount == 0 || plan.anchorCount > kUtf8AnchorEnds ||
      plan.nextCount > kUtf8NextEnds) {
    return &scanUtf8Everything<V>;
  }
  static constexpr auto kKernels =
      utf8Kernels<V>(std::make_index_sequence<kUtf8AnchorClasses * kUtf8NextClasses>{});
  const std::size_t a = sizeClass(plan.anchorCount, kUtf8AnchorSizes, kUtf8AnchorClasses);
  const std::size_t n = sizeClass(plan.nextCount, kUtf8NextSizes, kUtf8NextClasses);
  return kKernels[a * kUtf8NextClasses + n];
}

}  // namespace
}  // namespace mokuji
