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

// How many forms the folded kernels are built for. A one-byte unit has at most 2 one-byte and
// 4 two-byte forms, a two-byte unit at most 2 two-byte forms; the character after the anchor may
// fold to either kind, which makes at most 5 two-byte forms.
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
  for (std::size_t i = 0; i < kSize; ++i) r = V::either(r, V::eq(at0, f.lead[i]));
  if constexpr (kPadded) r = V::both(r, f.enabled);
  return r;
}

// Lanes whose two bytes (at0, at1) are one of the two-byte forms.
template <class V, std::size_t kSize, bool kPadded>
inline typename V::Reg isPairForm(typename V::Reg at0, typename V::Reg at1,
                                  const FormRegs<V, kSize, kPadded>& f) {
  typename V::Reg r = V::zero();
  for (std::size_t i = 0; i < kSize; ++i) {
    r = V::either(r, V::both(V::eq(at0, f.lead[i]), V::eq(at1, f.trail[i])));
  }
  if constexpr (kPadded) r = V::both(r, f.enabled);
  return r;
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
  // Two blocks a round: most rounds find nothing.
  while (blocks + 2 <= maxBlocks && static_cast<std::size_t>(end - p) >= 2 * V::kWidth + offset1) {
    const typename V::Reg a =
        V::both(V::eq(V::load(p + offset0), first), V::eq(V::load(p + offset1), second));
    const typename V::Reg b = V::both(V::eq(V::load(p + V::kWidth + offset0), first),
                                      V::eq(V::load(p + V::kWidth + offset1), second));
    if (V::bits(V::either(a, b)) != 0) {
      const std::uint32_t maskA = V::bits(a);
      const std::uint32_t maskB = V::bits(b);
      const auto offset = static_cast<std::uint32_t>(p - from);
      if (maskA != 0) found[count++] = {offset, maskA};
      if (maskB != 0) found[count++] = {offset + static_cast<std::uint32_t>(V::kWidth), maskB};
    }
    p += 2 * V::kWidth;
    blocks += 2;
  }
  while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= V::kWidth + offset1) {
    const std::uint32_t mask =
        V::bits(V::both(V::eq(V::load(p + offset0), first), V::eq(V::load(p + offset1), second)));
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

// kOnes, kPairs1, kPairs2: how many forms of each kind the anchor character has (anchorOne,
// anchorPairs[0], anchorPairs[1]). The anchor character is tested first, and only a block that
// holds one goes on to the character after it, at y + 1 after a one-byte anchor character and at
// y + 2 after a two-byte one.
template <class V, std::size_t kOnes, std::size_t kPairs1, std::size_t kPairs2>
std::size_t scanFolded(const CandidatePlan& plan, const std::uint8_t* from, const std::uint8_t* end,
                       std::size_t maxBlocks, CandidateBlock* found, std::size_t* tested) {
  using Reg = typename V::Reg;
  const auto ones = splatBytes<V, kOnes, false>(plan.anchorOne);
  const auto pairs1 = splatPairs<V, kPairs1, false>(plan.anchorPairs[0]);
  const auto pairs2 = splatPairs<V, kPairs2, false>(plan.anchorPairs[1]);
  const NextRegs<V> next1 = splatNext<V>(plan, 0);
  const NextRegs<V> next2 = splatNext<V>(plan, 1);

  const std::uint8_t* p = from;
  std::size_t blocks = 0;
  std::size_t count = 0;
  // Lanes are candidate positions y; lane i of b<j> holds y[j].
  while (blocks < maxBlocks && static_cast<std::size_t>(end - p) >= V::kWidth + 3) {
    const Reg b0 = V::load(p);
    const Reg b1 = V::load(p + 1);
    const Reg one = isByteForm<V>(b0, ones);
    const Reg two1 = isPairForm<V>(b0, b1, pairs1);
    const Reg two2 = isPairForm<V>(b0, b1, pairs2);
    if (V::bits(V::either(one, V::either(two1, two2))) != 0) {
      const Reg b2 = V::load(p + 2);
      const Reg b3 = V::load(p + 3);
      Reg hit = V::zero();
      if constexpr (kOnes != 0) hit = V::both(one, isNext<V>(b1, b2, next1));
      if constexpr (kPairs1 != 0) hit = V::either(hit, V::both(two1, isNext<V>(b2, b3, next1)));
      if constexpr (kPairs2 != 0) hit = V::either(hit, V::both(two2, isNext<V>(b2, b3, next2)));
      const std::uint32_t mask = V::bits(hit);
      if (mask != 0) found[count++] = {static_cast<std::uint32_t>(p - from), mask};
    }
    p += V::kWidth;
    ++blocks;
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

inline constexpr std::size_t kFoldedShapes =
    (kMaxOneForms + 1) * (kMaxPairForms1 + 1) * (kMaxPairForms2 + 1);

template <class V, std::size_t... kShape>
constexpr std::array<CandidateScan, kFoldedShapes> foldedKernels(std::index_sequence<kShape...>) {
  return {&scanFolded<V, kShape / ((kMaxPairForms1 + 1) * (kMaxPairForms2 + 1)),
                      kShape / (kMaxPairForms2 + 1) % (kMaxPairForms1 + 1),
                      kShape % (kMaxPairForms2 + 1)>...};
}

// The kernel for a plan, from the instantiations for V.
template <class V>
CandidateScan scanFor(const CandidatePlan& plan) {
  if (plan.kind == FilterKind::Exact) return &scanExact<V>;
  const std::size_t ones = plan.anchorOne.count;
  const std::size_t pairs1 = plan.anchorPairs[0].count;
  const std::size_t pairs2 = plan.anchorPairs[1].count;
  if (plan.everyPosition || ones > kMaxOneForms || pairs1 > kMaxPairForms1 ||
      pairs2 > kMaxPairForms2 || plan.nextOne[0].count > kMaxOneForms ||
      plan.nextOne[1].count > kMaxOneForms) {
    return &scanEverything<V>;
  }
  if (ones + pairs1 + pairs2 == 0) return &scanNothing;
  static constexpr std::array<CandidateScan, kFoldedShapes> kKernels =
      foldedKernels<V>(std::make_index_sequence<kFoldedShapes>{});
  return kKernels[(ones * (kMaxPairForms1 + 1) + pairs1) * (kMaxPairForms2 + 1) + pairs2];
}

}  // namespace
}  // namespace mokuji
