// The candidate kernels, written once over a vector type V and instantiated once per instruction
// set (candidate_filter.cpp, candidate_filter_avx2.cpp). Everything here has internal linkage, so
// each instantiation stays in the translation unit, and under the target, that made it.
//
// V provides Reg, kWidth, load (unaligned), splat, eq, either, both, zero, all and bits (one bit
// per byte lane, lane 0 lowest).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "match/candidate_filter.hpp"

namespace mokuji {
namespace {

// How many forms the folded kernels are built for, each a fixed count of registers compared per
// block. The anchor's forms: a one-byte unit has at most 2 one-byte forms (kMaxOneForms) and 4
// two-byte ones (kMaxPairForms1: a letter's full-width capital and small forms and their two
// copies with lead byte 0x85), a two-byte unit at most 2 two-byte forms (kMaxPairForms2: a
// katakana and its hiragana). The character after the anchor may fold to either kind, which
// makes at most 5 two-byte forms (kNextPairForms). A plan needing more takes the generic test.
inline constexpr std::size_t kMaxOneForms = 2;
inline constexpr std::size_t kMaxPairForms1 = 4;
inline constexpr std::size_t kMaxPairForms2 = 2;
inline constexpr std::size_t kNextPairForms = 5;

// Forms held in registers: exactly kSize of them, or, with kPadded, up to kSize (the first one
// standing in for the missing) and a mask that is empty when there are none.
template <class V, std::size_t kSize, bool kPadded>
struct FormRegs {
  typename V::Reg lead[kSize == 0 ? 1 : kSize];  // only the first kSize are used
  typename V::Reg trail[kSize == 0 ? 1 : kSize];
  typename V::Reg enabled;
};

template <class V, std::size_t kSize, bool kPadded>
FormRegs<V, kSize, kPadded> splatBytes(const ByteForms& forms) {
  FormRegs<V, kSize, kPadded> regs;
  for (std::size_t i = 0; i < kSize; ++i) {
    regs.lead[i] = V::splat(forms.bytes[i < forms.count ? i : 0]);
    regs.trail[i] = regs.lead[i];
  }
  regs.enabled = forms.count != 0 ? V::all() : V::zero();
  return regs;
}

template <class V, std::size_t kSize, bool kPadded>
FormRegs<V, kSize, kPadded> splatPairs(const PairForms& forms) {
  FormRegs<V, kSize, kPadded> regs;
  for (std::size_t i = 0; i < kSize; ++i) {
    const std::size_t j = i < forms.count ? i : 0;
    regs.lead[i] = V::splat(forms.lead[j]);
    regs.trail[i] = V::splat(forms.trail[j]);
  }
  regs.enabled = forms.count != 0 ? V::all() : V::zero();
  return regs;
}

// Lanes whose byte (at0) is one of the one-byte forms.
template <class V, std::size_t kSize, bool kPadded>
inline typename V::Reg isByteForm(typename V::Reg at0, const FormRegs<V, kSize, kPadded>& f) {
  typename V::Reg r = V::zero();
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kSize; ++i) r = V::either(r, V::eq(at0, f.lead[i]));
  if constexpr (kPadded) r = V::both(r, f.enabled);
  return r;
}

// Lanes whose two bytes (at0, at1) are one of the two-byte forms.
template <class V, std::size_t kSize, bool kPadded>
inline typename V::Reg isPairForm(typename V::Reg at0, typename V::Reg at1,
                                  const FormRegs<V, kSize, kPadded>& f) {
  typename V::Reg r = V::zero();
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kSize; ++i) {
    r = V::either(r, V::both(V::eq(at0, f.lead[i]), V::eq(at1, f.trail[i])));
  }
  if constexpr (kPadded) r = V::both(r, f.enabled);
  return r;
}

// Lanes x of the block at p with x[offset0] == first and x[offset1] == second.
template <class V>
inline typename V::Reg probe(const std::uint8_t* p, std::size_t offset0, typename V::Reg first,
                             std::size_t offset1, typename V::Reg second) {
  return V::both(V::eq(V::load(p + offset0), first), V::eq(V::load(p + offset1), second));
}

template <class V>
std::size_t scanExact(const CandidatePlan& plan, const std::uint8_t* from, const std::uint8_t* end,
                      std::size_t maxBlocks, CandidateBlock* found, std::size_t* tested) {
  const typename V::Reg first = V::splat(plan.probeByte[0]);
  const typename V::Reg second = V::splat(plan.probeByte[1]);
  const std::size_t offset0 = plan.probeOffset[0];
  const std::size_t offset1 = plan.probeOffset[1];
  const std::uint8_t* p = from;
  std::size_t blocks = 0;
  std::size_t count = 0;
  // Four blocks a round: most rounds find nothing.
  while (blocks + 4 <= maxBlocks && static_cast<std::size_t>(end - p) >= 4 * V::kWidth + offset1) {
    const typename V::Reg a = probe<V>(p, offset0, first, offset1, second);
    const typename V::Reg b = probe<V>(p + V::kWidth, offset0, first, offset1, second);
    const typename V::Reg c = probe<V>(p + 2 * V::kWidth, offset0, first, offset1, second);
    const typename V::Reg d = probe<V>(p + 3 * V::kWidth, offset0, first, offset1, second);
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
  while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= V::kWidth + offset1) {
    const std::uint32_t mask = V::bits(probe<V>(p, offset0, first, offset1, second));
    if (mask != 0) found[count++] = {static_cast<std::uint32_t>(p - from), mask};
    p += V::kWidth;
    ++blocks;
  }
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

// The character after the anchor unit, held in registers.
template <class V>
struct NextRegs {
  FormRegs<V, kMaxOneForms, true> one;
  FormRegs<V, kNextPairForms, true> pairs;
  typename V::Reg any;
};

template <class V>
NextRegs<V> splatNext(const CandidatePlan& plan, std::size_t u) {
  return {splatBytes<V, kMaxOneForms, true>(plan.nextOne[u]),
          splatPairs<V, kNextPairForms, true>(plan.nextPairs[u]),
          plan.nextAny[u] ? V::all() : V::zero()};
}

// Lanes where the character starting there (bytes at0, at1) may come after the anchor unit.
template <class V>
inline typename V::Reg isNext(typename V::Reg at0, typename V::Reg at1, const NextRegs<V>& next) {
  return V::either(next.any,
                   V::either(isByteForm<V>(at0, next.one), isPairForm<V>(at0, at1, next.pairs)));
}

// The full test of the folded plan, for the blocks the quick test lets through.
template <class V>
struct FullRegs {
  FormRegs<V, kMaxOneForms, true> one;
  FormRegs<V, kMaxPairForms1, true> pairs1;
  FormRegs<V, kMaxPairForms2, true> pairs2;
  NextRegs<V> next1;
  NextRegs<V> next2;
};

template <class V>
FullRegs<V> splatFull(const CandidatePlan& plan) {
  return {splatBytes<V, kMaxOneForms, true>(plan.anchorOne),
          splatPairs<V, kMaxPairForms1, true>(plan.anchorPairs[0]),
          splatPairs<V, kMaxPairForms2, true>(plan.anchorPairs[1]), splatNext<V>(plan, 0),
          splatNext<V>(plan, 1)};
}

// Lanes y of the block at p whose anchor character and the one after it have forms that fold
// as the plan needs: after a one-byte anchor character the next starts at y + 1, after a
// two-byte one at y + 2. Reads p[0] to p[kWidth + 2].
template <class V>
[[gnu::noinline]] std::uint32_t fullTest(const FullRegs<V>& regs, const std::uint8_t* p) {
  const typename V::Reg b0 = V::load(p);
  const typename V::Reg b1 = V::load(p + 1);
  const typename V::Reg b2 = V::load(p + 2);
  const typename V::Reg b3 = V::load(p + 3);
  const typename V::Reg one = V::both(isByteForm<V>(b0, regs.one), isNext<V>(b1, b2, regs.next1));
  const typename V::Reg two1 =
      V::both(isPairForm<V>(b0, b1, regs.pairs1), isNext<V>(b2, b3, regs.next1));
  const typename V::Reg two2 =
      V::both(isPairForm<V>(b0, b1, regs.pairs2), isNext<V>(b2, b3, regs.next2));
  return V::bits(V::either(one, V::either(two1, two2)));
}

// Sizes of the quick test's sets after the anchor (one-byte forms, trail bytes), smallest first:
// no test (any character will do), a kanji, a kana, a voiced kana, the signs, and the rest.
struct NextSizes {
  std::size_t ones;
  std::size_t trails;
};
inline constexpr NextSizes kNextSizes[] = {{0, 0}, {1, 1}, {1, 3},           {1, 5},
                                           {2, 3}, {2, 5}, {4, kMaxEndBytes}};
inline constexpr std::size_t kNextClasses = std::size(kNextSizes);

template <class V, std::size_t kSize, bool kPadded>
struct EndRegs {
  typename V::Reg bytes[kSize == 0 ? 1 : kSize];  // only the first kSize are used
  typename V::Reg enabled;
};

template <class V, std::size_t kSize, bool kPadded>
EndRegs<V, kSize, kPadded> splatEnds(const EndBytes& ends) {
  EndRegs<V, kSize, kPadded> regs;
  for (std::size_t i = 0; i < kSize; ++i) {
    regs.bytes[i] = V::splat(ends.bytes[i < ends.count ? i : 0]);
  }
  regs.enabled = ends.count != 0 ? V::all() : V::zero();
  return regs;
}

template <class V, std::size_t kSize, bool kPadded>
inline typename V::Reg isEnd(typename V::Reg at, const EndRegs<V, kSize, kPadded>& ends) {
  typename V::Reg r = V::zero();
#pragma GCC unroll 16
  for (std::size_t i = 0; i < kSize; ++i) r = V::either(r, V::eq(at, ends.bytes[i]));
  if constexpr (kPadded) r = V::both(r, ends.enabled);
  return r;
}

template <class V, std::size_t kEnds, std::size_t kNextOnes, std::size_t kNextTrails>
struct QuickRegs {
  EndRegs<V, kEnds, false> ends;
  EndRegs<V, kNextOnes, true> nextOnes;
  EndRegs<V, kNextTrails, true> nextTrails;
};

// Lanes e of the block at q where the anchor character may end: q[0] is one of its end bytes,
// and (kNext) a character after it ends in a one-byte form at e + 1 or a two-byte form at e + 2.
template <class V, bool kNext, std::size_t kEnds, std::size_t kNextOnes, std::size_t kNextTrails>
inline std::uint32_t quickTest(const QuickRegs<V, kEnds, kNextOnes, kNextTrails>& regs,
                               const std::uint8_t* q) {
  typename V::Reg r = isEnd<V>(V::load(q), regs.ends);
  if constexpr (kNext) {
    r = V::both(r, V::either(isEnd<V>(V::load(q + 1), regs.nextOnes),
                             isEnd<V>(V::load(q + 2), regs.nextTrails)));
  }
  return V::bits(r);
}

// kEnds: the size of the set of bytes that may end the anchor character (padded with its first);
// kNextClass: the sizes (kNextSizes) of the sets for the character after it.
//
// The quick test runs on lanes e, the position where the anchor character would end; a
// candidate y passes it when e = y (a one-byte anchor character) or e = y + 1 (a two-byte one)
// does, so each block of lanes y waits for the quick test of the next block's first lane. Only
// blocks with a lane through go on to the full test.
template <class V, std::size_t kEnds, std::size_t kNextClass>
std::size_t scanFolded(const CandidatePlan& plan, const std::uint8_t* from, const std::uint8_t* end,
                       std::size_t maxBlocks, CandidateBlock* found, std::size_t* tested) {
  constexpr NextSizes kNext = kNextSizes[kNextClass];
  constexpr std::uint64_t kLanes = (std::uint64_t{1} << V::kWidth) - 1;
  const QuickRegs<V, kEnds, kNext.ones, kNext.trails> regs = {
      splatEnds<V, kEnds, false>(plan.quickEnd), splatEnds<V, kNext.ones, true>(plan.quickNextOne),
      splatEnds<V, kNext.trails, true>(plan.quickNextTrail)};
  FullRegs<V> fullRegs;  // made when a block first gets through
  bool fullReady = false;

  const std::uint8_t* p = from;
  std::size_t blocks = 0;
  std::size_t count = 0;
  auto quick = [&regs](const std::uint8_t* q) { return quickTest<V, kNextClass != 0>(regs, q); };
  auto full = [&](const std::uint8_t* q) {
    if (!fullReady) {
      fullRegs = splatFull<V>(plan);
      fullReady = true;
    }
    const std::uint32_t mask = fullTest<V>(fullRegs, q);
    if (mask != 0) found[count++] = {static_cast<std::uint32_t>(q - from), mask};
  };
  // Two blocks a round, then one at a time for the rest.
  constexpr std::size_t kPair = 2 * V::kWidth;
  if (static_cast<std::size_t>(end - p) >= 2 * kPair + 2 && maxBlocks >= 2) {
    std::uint64_t current = quick(p) | std::uint64_t{quick(p + V::kWidth)} << V::kWidth;
    while (blocks + 2 <= maxBlocks && static_cast<std::size_t>(end - p) >= 2 * kPair + 2) {
      const std::uint64_t following = quick(p + kPair) | std::uint64_t{quick(p + kPair + V::kWidth)}
                                                             << V::kWidth;
      const std::uint64_t through = current | current >> 1 | following << (kPair - 1);
      if ((through & kLanes) != 0) full(p);
      if ((through >> V::kWidth & kLanes) != 0) full(p + V::kWidth);
      current = following;
      p += kPair;
      blocks += 2;
    }
  }
  if (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= 2 * V::kWidth + 2) {
    std::uint32_t current = quick(p);
    while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= 2 * V::kWidth + 2) {
      const std::uint32_t following = quick(p + V::kWidth);
      if (((current | current >> 1 | following << (V::kWidth - 1)) & kLanes) != 0) full(p);
      current = following;
      p += V::kWidth;
      ++blocks;
    }
  }
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

template <class V>
std::size_t scanEverything(const CandidatePlan&, const std::uint8_t* from, const std::uint8_t* end,
                           std::size_t maxBlocks, CandidateBlock* found, std::size_t* tested) {
  std::size_t blocks = 0;
  while (blocks < maxBlocks && static_cast<std::size_t>(end - from) >= (blocks + 1) * V::kWidth) {
    found[blocks] = {static_cast<std::uint32_t>(blocks * V::kWidth),
                     static_cast<std::uint32_t>((std::uint64_t{1} << V::kWidth) - 1)};
    ++blocks;
  }
  *tested = blocks * V::kWidth;
  return blocks;
}

// No character folds to a unit that begins K at the anchor: nowhere is a candidate.
inline std::size_t scanNothing(const CandidatePlan&, const std::uint8_t* from,
                               const std::uint8_t* end, std::size_t, CandidateBlock*,
                               std::size_t* tested) {
  *tested = static_cast<std::size_t>(end - from);
  return 0;
}

// Sizes of the quick test's set of end bytes of the anchor character, smallest first (a kanji,
// a digit, a letter or kana, a sign or voiced kana, and wider sets); a set is padded to the
// smallest that holds it.
inline constexpr std::size_t kEndSizes[] = {1, 2, 4, 6, 8, kMaxEndBytes};
inline constexpr std::size_t kEndClasses = std::size(kEndSizes);
inline constexpr std::size_t kFoldedShapes = kEndClasses * kNextClasses;

template <class V, std::size_t... kShape>
constexpr std::array<CandidateScan, kFoldedShapes> foldedKernels(std::index_sequence<kShape...>) {
  return {&scanFolded<V, kEndSizes[kShape / kNextClasses], kShape % kNextClasses>...};
}

inline std::size_t endClass(const CandidatePlan& plan) {
  std::size_t c = 0;
  while (c + 1 < kEndClasses && kEndSizes[c] < plan.quickEnd.count) ++c;
  return c;
}

// The smallest class of kNextSizes the quick sets after the anchor fit.
inline std::size_t nextClass(const CandidatePlan& plan) {
  if (plan.quickNextAny) return 0;
  for (std::size_t c = 1; c < kNextClasses; ++c) {
    if (plan.quickNextOne.count <= kNextSizes[c].ones &&
        plan.quickNextTrail.count <= kNextSizes[c].trails) {
      return c;
    }
  }
  return kNextClasses;
}

// The kernel for a plan, from the instantiations for V.
template <class V>
CandidateScan scanFor(const CandidatePlan& plan) {
  if (plan.kind == FilterKind::Exact) return &scanExact<V>;
  const std::size_t next = nextClass(plan);
  if (plan.everyPosition || next == kNextClasses || plan.anchorOne.count > kMaxOneForms ||
      plan.anchorPairs[0].count > kMaxPairForms1 || plan.anchorPairs[1].count > kMaxPairForms2 ||
      plan.nextOne[0].count > kMaxOneForms || plan.nextOne[1].count > kMaxOneForms) {
    return &scanEverything<V>;
  }
  if (plan.quickEnd.count == 0) return &scanNothing;
  static constexpr std::array<CandidateScan, kFoldedShapes> kKernels =
      foldedKernels<V>(std::make_index_sequence<kFoldedShapes>{});
  return kKernels[endClass(plan) * kNextClasses + next];
}

}  // namespace
}  // namespace mokuji
