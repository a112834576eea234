// The UTF-8 candidate kernels, written once over a vector type V and instantiated once per
// instruction set (utf8_candidates.cpp, utf8_candidates_avx2.cpp). Everything here has internal
// linkage, so each instantiation stays in its translation unit, under the target that made it.
//
// V provides Reg (a block of bytes), Test (which of a block's lanes pass, in whatever form suits
// V: a mask of equal bytes, or a distance that is zero where they are), Tail (the narrower V whose
// blocks go on where V's end, or void), kWidth, kShuffles, load (unaligned), splat, eq (into a
// Test), either and both (of two Tests) and bits (one bit per lane that passes, lane 0 lowest);
// where kShuffles, also Hash, hash(shift), hashOf (each byte shifted right by the shift, its low
// four bits), table (a 16-byte table in every 16 lanes) and lookup (by such a hash).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "match/utf8_candidates.hpp"

namespace mokuji {
namespace {

// The ways a kernel holds the anchor's last bytes and the bytes after them. Each is built from
// the plan for one V (its registers) and tests a block. Members<k>: up to k bytes compared in turn
// (a smaller set repeats its first, which changes nothing). Hashed: the set in one shuffle table,
// looked up by the byte's hash (the plan's shift; one load, one lookup and one comparison for any
// number of members), for V with shuffles. For the bytes after: Members<k> may stand at different
// offsets, Hashed at the one the plan names, and NoNext is no test at all.
template <std::size_t kCount>
struct Members {};
struct Hashed {};
struct NoNext {};

template <class V, class Kind>
struct AnchorRegs;

template <class V, std::size_t kCount>
struct AnchorRegs<V, Members<kCount>> {
  explicit AnchorRegs(const Utf8CandidatePlan& plan) {
    for (std::size_t i = 0; i < kCount; ++i) {
      last[i] = V::splat(plan.last[i < plan.anchorCount ? i : 0]);
    }
  }
  typename V::Test test(typename V::Reg at) const {
    typename V::Test r = V::eq(at, last[0]);
#pragma GCC unroll 8
    for (std::size_t i = 1; i < kCount; ++i) r = V::either(r, V::eq(at, last[i]));
    return r;
  }
  typename V::Reg last[kCount];
};

template <class V>
struct AnchorRegs<V, Hashed> {
  explicit AnchorRegs(const Utf8CandidatePlan& plan)
      : hash(V::hash(plan.anchorHash.shift)), table(V::table(plan.anchorHash.table)) {}
  typename V::Test test(typename V::Reg at) const {
    return V::eq(at, V::lookup(table, V::hashOf(at, hash)));
  }
  typename V::Hash hash;
  typename V::Reg table;
};

template <class V, class Kind>
struct NextRegs;

template <class V>
struct NextRegs<V, NoNext> {
  explicit NextRegs(const Utf8CandidatePlan&) {}
};

template <class V, std::size_t kCount>
struct NextRegs<V, Members<kCount>> {
  explicit NextRegs(const Utf8CandidatePlan& plan) {
    for (std::size_t j = 0; j < kCount; ++j) {
      const std::size_t k = j < plan.nextCount ? j : 0;
      next[j] = V::splat(plan.next[k]);
      offset[j] = plan.offset[k];
    }
  }
  typename V::Test test(const std::uint8_t* p) const {
    typename V::Test n = V::eq(V::load(p + offset[0]), next[0]);
#pragma GCC unroll 8
    for (std::size_t j = 1; j < kCount; ++j)
      n = V::either(n, V::eq(V::load(p + offset[j]), next[j]));
    return n;
  }
  typename V::Reg next[kCount];
  std::size_t offset[kCount];
};

template <class V>
struct NextRegs<V, Hashed> {
  explicit NextRegs(const Utf8CandidatePlan& plan)
      : hash(V::hash(plan.nextHash.shift)),
        table(V::table(plan.nextHash.table)),
        offset(plan.offset[0]) {}
  typename V::Test test(const std::uint8_t* p) const {
    const typename V::Reg at = V::load(p + offset);
    return V::eq(at, V::lookup(table, V::hashOf(at, hash)));
  }
  typename V::Hash hash;
  typename V::Reg table;
  std::size_t offset;
};

template <class V, class kAnchor, class kNext>
struct Utf8Regs {
  explicit Utf8Regs(const Utf8CandidatePlan& plan) : anchor(plan), next(plan) {}
  typename V::Test test(const std::uint8_t* p) const {
    const typename V::Test r = anchor.test(V::load(p));
    if constexpr (std::is_same_v<kNext, NoNext>) {
      return r;
    } else {
      return V::both(r, next.test(p));
    }
  }
  AnchorRegs<V, kAnchor> anchor;
  NextRegs<V, kNext> next;
};

// The blocks of V from p on (and then of its Tail), at most maxBlocks in all, as long as their
// tests read nothing at or past end; goes on filling found from *count. Returns where it stopped.
template <class V, class kAnchor, class kNext>
const std::uint8_t* scanUtf8Blocks(const Utf8CandidatePlan& plan, const std::uint8_t* from,
                                   const std::uint8_t* p, const std::uint8_t* end,
                                   std::size_t maxBlocks, Utf8CandidateBlock* found,
                                   std::size_t* count) {
  const Utf8Regs<V, kAnchor, kNext> regs(plan);
  const std::size_t reach = V::kWidth + kUtf8NextReach;
  std::size_t blocks = 0;
  // Four blocks a round: most rounds find nothing.
  while (blocks + 4 <= maxBlocks && static_cast<std::size_t>(end - p) >= 3 * V::kWidth + reach) {
    const typename V::Test a = regs.test(p);
    const typename V::Test b = regs.test(p + V::kWidth);
    const typename V::Test c = regs.test(p + 2 * V::kWidth);
    const typename V::Test d = regs.test(p + 3 * V::kWidth);
    if (V::bits(V::either(V::either(a, b), V::either(c, d))) != 0) {
      // Each block written where the next one goes, kept only when it holds a candidate (found
      // has room for maxBlocks, so for all four).
      const std::uint64_t masks[4] = {V::bits(a), V::bits(b), V::bits(c), V::bits(d)};
      std::size_t n = *count;
      for (std::size_t i = 0; i < 4; ++i) {
        found[n] = {static_cast<std::uint32_t>(p - from + i * V::kWidth), masks[i]};
        n += masks[i] != 0 ? 1 : 0;
      }
      *count = n;
    }
    p += 4 * V::kWidth;
    blocks += 4;
  }
  while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= reach) {
    const std::uint64_t mask = V::bits(regs.test(p));
    if (mask != 0) found[(*count)++] = {static_cast<std::uint32_t>(p - from), mask};
    p += V::kWidth;
    ++blocks;
  }
  if constexpr (!std::is_void_v<typename V::Tail>) {
    static_assert(V::Tail::kShuffles == V::kShuffles, "a tail tests as its V does");
    if (blocks < maxBlocks) {
      p = scanUtf8Blocks<typename V::Tail, kAnchor, kNext>(plan, from, p, end, maxBlocks - blocks,
                                                           found, count);
    }
  }
  return p;
}

template <class V, class kAnchor, class kNext>
std::size_t scanUtf8(const Utf8CandidatePlan& plan, const std::uint8_t* from,
                     const std::uint8_t* end, std::size_t maxBlocks, Utf8CandidateBlock* found,
                     std::size_t* tested) {
  std::size_t count = 0;
  const std::uint8_t* p =
      scanUtf8Blocks<V, kAnchor, kNext>(plan, from, from, end, maxBlocks, found, &count);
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
                     V::kWidth == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << V::kWidth) - 1};
    ++blocks;
  }
  *tested = blocks * V::kWidth;
  return blocks;
}

// The kernels: anchor kinds Members<1..8> (by size class) and Hashed, next kinds NoNext,
// Members<1..8> and Hashed; V without shuffles has no Hashed ones.
using Utf8AnchorKinds = std::tuple<Members<1>, Members<2>, Members<3>, Members<4>, Members<5>,
                                   Members<6>, Members<8>, Hashed>;
using Utf8NextKinds = std::tuple<NoNext, Members<1>, Members<2>, Members<3>, Members<4>, Members<5>,
                                 Members<6>, Members<8>, Hashed>;
inline constexpr std::size_t kUtf8MemberSizes[] = {1, 2, 3, 4, 5, 6, 8};
inline constexpr std::size_t kUtf8AnchorKinds = std::tuple_size_v<Utf8AnchorKinds>;
inline constexpr std::size_t kUtf8NextKinds = std::tuple_size_v<Utf8NextKinds>;

template <class V, std::size_t kShape>
constexpr Utf8CandidateScan utf8KernelOf() {
  using Anchor = std::tuple_element_t<kShape / kUtf8NextKinds, Utf8AnchorKinds>;
  using Next = std::tuple_element_t<kShape % kUtf8NextKinds, Utf8NextKinds>;
  if constexpr (!V::kShuffles && (std::is_same_v<Anchor, Hashed> || std::is_same_v<Next, Hashed>)) {
    return nullptr;
  } else {
    return &scanUtf8<V, Anchor, Next>;
  }
}

template <class V, std::size_t... kShape>
constexpr std::array<Utf8CandidateScan, kUtf8AnchorKinds * kUtf8NextKinds> utf8Kernels(
    std::index_sequence<kShape...>) {
  return {utf8KernelOf<V, kShape>()...};
}

// The index of the Members kind that holds `count` bytes.
inline std::size_t memberClass(std::size_t count) {
  std::size_t c = 0;
  while (c + 1 < std::size(kUtf8MemberSizes) && kUtf8MemberSizes[c] < count) ++c;
  return c;
}

template <class V>
Utf8CandidateScan utf8ScanFor(const Utf8CandidatePlan& plan) {
  if (plan.everyPosition || plan.anchorCount == 0 || plan.anchorCount > kUtf8AnchorEnds ||
      plan.nextCount > kUtf8NextEnds) {
    return &scanUtf8Everything<V>;
  }
  static constexpr auto kKernels =
      utf8Kernels<V>(std::make_index_sequence<kUtf8AnchorKinds * kUtf8NextKinds>{});
  const std::size_t a =
      V::kShuffles && plan.anchorHash.usable ? kUtf8AnchorKinds - 1 : memberClass(plan.anchorCount);
  const std::size_t n = plan.nextCount == 0                    ? 0
                        : V::kShuffles && plan.nextHash.usable ? kUtf8NextKinds - 1
                                                               : 1 + memberClass(plan.nextCount);
  return kKernels[a * kUtf8NextKinds + n];
}

}  // namespace
}  // namespace mokuji
