// The candidate kernels, written once over a vector type V and instantiated once per instruction
// set (candidate_filter.cpp, candidate_filter_avx2.cpp, candidate_filter_avx512.cpp). Everything
// here has internal linkage, so each instantiation stays in the translation unit, and under the
// target, that made it.
//
// The kernels compute distances: a register whose lanes are zero where a test holds. Equality is
// the exclusive or of two bytes, "either test" the smaller of two distances and "both tests" their
// bitwise or, so a whole test is a tree of those three operations and one comparison with zero at
// the end.
//
// V provides Reg, Mask (an unsigned type of at least kWidth bits), kWidth, Tail (the narrower V
// whose blocks go on where V's end, or void), kShuffles, load (unaligned), row (the first kWidth
// bytes of a Splat), differ (exclusive or), either (unsigned minimum), both (or), never (every
// lane 0xFF) and zeros (one bit per lane that is zero, lane 0 lowest). Where kShuffles, also Hash,
// hash(shift), hashOf (each byte shifted right by the shift, its low four bits) and lookup (a
// 16-entry table per 16 lanes, indexed by such a hash). Scalar is the one-lane V that the vector
// kernels end with, and the bytewise kernel is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "match/candidate_filter.hpp"

namespace mokuji {
namespace {

// One position at a time, in the same terms as the vector types.
struct Scalar {
  using Reg = std::uint8_t;
  using Mask = std::uint32_t;
  using Tail = void;
  static constexpr std::size_t kWidth = 1;
  static constexpr bool kShuffles = false;
  static Reg load(const std::uint8_t* p) { return *p; }
  static Reg row(const Splat& s) { return s.bytes[0]; }
  static Reg differ(Reg a, Reg b) { return static_cast<Reg>(a ^ b); }
  static Reg either(Reg a, Reg b) { return std::min(a, b); }
  static Reg both(Reg a, Reg b) { return static_cast<Reg>(a | b); }
  static Reg never() { return 0xFF; }
  static Mask zeros(Reg a) { return a == 0 ? 1u : 0u; }
};

// How many forms the full test is built for, each a fixed count of registers compared per block.
// The anchor's forms: a one-byte unit has at most 2 one-byte forms (kMaxOneForms) and 4 two-byte
// ones (kMaxPairForms1: a letter's full-width capital and small forms and their two copies with
// lead byte 0x85), a two-byte unit at most 2 two-byte forms (kMaxPairForms2: a katakana and its
// hiragana). The character after the anchor may fold to either kind, which makes at most 5
// two-byte forms (kNextPairForms). A plan needing more takes the generic test.
inline constexpr std::size_t kMaxOneForms = 2;
inline constexpr std::size_t kMaxPairForms1 = 4;
inline constexpr std::size_t kMaxPairForms2 = 2;
inline constexpr std::size_t kNextPairForms = 5;

// Lanes whose byte is one of the first kSize one-byte forms.
template <class V, std::size_t kSize>
inline typename V::Reg byteFormDistance(typename V::Reg at0, const FormSplats& f) {
  typename V::Reg d = V::differ(at0, V::row(f.lead[0]));
#pragma GCC unroll 8
  for (std::size_t i = 1; i < kSize; ++i) d = V::either(d, V::differ(at0, V::row(f.lead[i])));
  return V::both(d, V::row(f.off));
}

// Lanes whose two bytes (at0, at1) are one of the first kSize two-byte forms.
template <class V, std::size_t kSize>
inline typename V::Reg pairFormDistance(typename V::Reg at0, typename V::Reg at1,
                                        const FormSplats& f) {
  typename V::Reg d =
      V::both(V::differ(at0, V::row(f.lead[0])), V::differ(at1, V::row(f.trail[0])));
#pragma GCC unroll 8
  for (std::size_t i = 1; i < kSize; ++i) {
    d = V::either(d,
                  V::both(V::differ(at0, V::row(f.lead[i])), V::differ(at1, V::row(f.trail[i]))));
  }
  return V::both(d, V::row(f.off));
}

// Lanes where the character starting there (bytes at0, at1) may come after an anchor unit of
// u + 1 bytes.
template <class V>
inline typename V::Reg nextDistance(typename V::Reg at0, typename V::Reg at1,
                                    const CandidatePlan& plan, std::size_t u) {
  return V::either(
      V::row(plan.nextAnyOff[u]),
      V::either(byteFormDistance<V, kMaxOneForms>(at0, plan.nextOneSplats[u]),
                pairFormDistance<V, kNextPairForms>(at0, at1, plan.nextPairSplats[u])));
}

// The full test of the folded plan, for the blocks the quick test lets through: lanes y of the
// block at p whose anchor character and the one after it have forms that fold as the plan needs.
// After a one-byte anchor character the next starts at y + 1, after a two-byte one at y + 2.
// Reads p[0] to p[kWidth + 2].
template <class V>
[[gnu::noinline]] typename V::Mask fullTest(const CandidatePlan& plan, const std::uint8_t* p) {
  const typename V::Reg b0 = V::load(p);
  const typename V::Reg b1 = V::load(p + 1);
  const typename V::Reg b2 = V::load(p + 2);
  const typename V::Reg b3 = V::load(p + 3);
  // Each size of anchor unit is tested only where it has forms: a kana or a digit has no
  // two-byte unit at the anchor, a kanji no one-byte one (the branches go the same way for every
  // block of a plan).
  typename V::Reg d = V::never();
  if (plan.anchorOne.count != 0) {
    d = V::both(byteFormDistance<V, kMaxOneForms>(b0, plan.anchorOneSplats),
                nextDistance<V>(b1, b2, plan, 0));
  }
  if (plan.anchorPairs[0].count != 0) {
    d = V::either(d, V::both(pairFormDistance<V, kMaxPairForms1>(b0, b1, plan.anchorPairSplats[0]),
                             nextDistance<V>(b2, b3, plan, 0)));
  }
  if (plan.anchorPairs[1].count != 0) {
    d = V::either(d, V::both(pairFormDistance<V, kMaxPairForms2>(b0, b1, plan.anchorPairSplats[1]),
                             nextDistance<V>(b2, b3, plan, 1)));
  }
  return V::zeros(d);
}

// The ways the quick test holds a set of bytes (QuickSet) in registers: no byte (the set is
// empty, no lane is in it), one byte, up to kCount members (maybe none) compared in turn, and the
// members in kTables shuffle tables, looked up by their hash.
struct NoByte {};
struct OneByte {};
template <std::size_t kCount>
struct Members {};
template <std::size_t kTables>
struct Hashed {};

template <class V, class Kind>
struct SetRegs;

template <class V>
struct SetRegs<V, NoByte> {
  explicit SetRegs(const QuickSet&) {}
};

template <class V>
struct SetRegs<V, OneByte> {
  explicit SetRegs(const QuickSet& set) : member(V::row(set.member[0])) {}
  typename V::Reg distance(typename V::Reg at) const { return V::differ(at, member); }
  typename V::Reg member;
};

template <class V, std::size_t kCount>
struct SetRegs<V, Members<kCount>> {
  explicit SetRegs(const QuickSet& set) : off(V::row(set.off)) {
    for (std::size_t i = 0; i < kCount; ++i) member[i] = V::row(set.member[i]);
  }
  typename V::Reg distance(typename V::Reg at) const {
    typename V::Reg d = V::differ(at, member[0]);
#pragma GCC unroll 16
    for (std::size_t i = 1; i < kCount; ++i) d = V::either(d, V::differ(at, member[i]));
    return V::both(d, off);
  }
  typename V::Reg member[kCount];
  typename V::Reg off;
};

template <class V, std::size_t kTables>
struct SetRegs<V, Hashed<kTables>> {
  explicit SetRegs(const QuickSet& set) : hash(V::hash(set.shift)) {
    for (std::size_t i = 0; i < kTables; ++i) table[i] = V::tableOf(set, i);
  }
  typename V::Reg distance(typename V::Reg at) const {
    const typename V::Reg h = V::hashOf(at, hash);
    typename V::Reg d = V::differ(at, V::lookup(table[0], h));
    for (std::size_t i = 1; i < kTables; ++i) {
      d = V::either(d, V::differ(at, V::lookup(table[i], h)));
    }
    return d;
  }
  typename V::Hash hash;
  typename V::Table table[kTables];
};

// The quick test: kEnd holds quickEnd, kNextOne quickNextOne and kNextTrail quickNextTrail;
// kAnyNext when any character may follow.
template <class V, class kEnd, class kNextOne, class kNextTrail, bool kAnyNext>
struct QuickTest {
  explicit QuickTest(const CandidatePlan& plan)
      : end(plan.quickEnd), nextOne(plan.quickNextOne), nextTrail(plan.quickNextTrail) {}

  // Lanes e of the block at q where the anchor character may end: q[0] is one of its end bytes,
  // and a character after it ends in a one-byte form at e + 1 or a two-byte form at e + 2.
  // Reads q[0] to q[kWidth + 1].
  typename V::Reg distance(const std::uint8_t* q) const {
    const typename V::Reg d = end.distance(V::load(q));
    if constexpr (kAnyNext) {
      return d;
    } else if constexpr (std::is_same_v<kNextOne, NoByte> && std::is_same_v<kNextTrail, NoByte>) {
      return V::never();
    } else if constexpr (std::is_same_v<kNextOne, NoByte>) {
      return V::both(d, nextTrail.distance(V::load(q + 2)));
    } else if constexpr (std::is_same_v<kNextTrail, NoByte>) {
      return V::both(d, nextOne.distance(V::load(q + 1)));
    } else {
      return V::both(
          d, V::either(nextOne.distance(V::load(q + 1)), nextTrail.distance(V::load(q + 2))));
    }
  }

  SetRegs<V, kEnd> end;
  SetRegs<V, kNextOne> nextOne;
  SetRegs<V, kNextTrail> nextTrail;
};

// The bytewise quick test of the position q, by the plan's table of classes.
inline bool quickAt(const CandidatePlan& plan, const std::uint8_t* q) {
  return (plan.quickClass[q[0]] & 1) != 0 &&
         (plan.quickNextAny || (plan.quickClass[q[1]] & 2) != 0 ||
          (plan.quickClass[q[2]] & 4) != 0);
}

// The positions from p on, one at a time, as far as their tests read nothing at or past end: a
// candidate y passes the quick test where its anchor character would end (y for a one-byte
// character, y + 1 for a two-byte one) and then the full test. Goes on filling found from
// *count; returns the position after the last one tested.
inline const std::uint8_t* scanFoldedBytewise(const CandidatePlan& plan, const std::uint8_t* from,
                                              const std::uint8_t* p, const std::uint8_t* end,
                                              CandidateBlock* found, std::size_t room,
                                              std::size_t* count) {
  if (end - p < 4) return p;
  bool here = quickAt(plan, p);
  for (; end - p >= 4; ++p) {
    const bool after = quickAt(plan, p + 1);  // reads p[1] to p[3]
    if ((here || after) && fullTest<Scalar>(plan, p) != 0) {
      found[(*count)++] = {static_cast<std::size_t>(p - from), 1};
      if (*count == room) return p + 1;
    }
    here = after;
  }
  return p;
}

// The folded blocks of V from p on, for the quick test Q, as far as their tests read nothing at
// or past end; goes on filling found from count. Returns where it stopped: after the block that
// filled found, or before the first block it could not test.
//
// The quick test runs on lanes e, the position where the anchor character would end; a
// candidate y passes it when e = y (a one-byte anchor character) or e = y + 1 (a two-byte one)
// does, so each block of lanes y waits for the quick test of the next block's first lane (for
// the last block, that lane alone, bytewise). Only blocks with a lane through go on to the full
// test. Four blocks go a round, and where nothing passes, with one branch.
template <class V, class Q>
const std::uint8_t* foldedBlocks(const CandidatePlan& plan, const std::uint8_t* from,
                                 const std::uint8_t* p, const std::uint8_t* end,
                                 CandidateBlock* found, std::size_t room, std::size_t& count) {
  constexpr std::size_t kWidth = V::kWidth;
  // The full test of a block reads kWidth + 3 bytes, the quick test kWidth + 2.
  constexpr std::size_t kBlockReads = kWidth + 3;
  using Mask = typename V::Mask;
  constexpr Mask kLanes = static_cast<Mask>(~Mask{0} >> (8 * sizeof(Mask) - kWidth));
  auto left = [&] { return static_cast<std::size_t>(end - p); };
  if (left() < kBlockReads) return p;
  const Q quick(plan);
  // Whether the block at block, whose quick lanes are here and whose next block's are after,
  // fills found.
  auto fills = [&](const std::uint8_t* block, Mask here, Mask after) {
    const Mask through = static_cast<Mask>(here | here >> 1 | after << (kWidth - 1)) & kLanes;
    if (through == 0) return false;
    const Mask mask = fullTest<V>(plan, block);
    if (mask == 0) return false;
    found[count++] = {static_cast<std::size_t>(block - from), mask};
    return count == room;
  };
  Mask current = V::zeros(quick.distance(p));
  // Blocks p to p + 3 * kWidth, by the quick tests of p + kWidth to p + 4 * kWidth.
  while (left() >= 5 * kWidth + 2) {
    const typename V::Reg a = quick.distance(p + kWidth);
    const typename V::Reg b = quick.distance(p + 2 * kWidth);
    const typename V::Reg c = quick.distance(p + 3 * kWidth);
    const typename V::Reg d = quick.distance(p + 4 * kWidth);
    if (current == 0 && V::zeros(V::either(V::either(a, b), V::either(c, d))) == 0) {
      p += 4 * kWidth;
      continue;
    }
    const Mask next[4] = {V::zeros(a), V::zeros(b), V::zeros(c), V::zeros(d)};
    for (std::size_t i = 0; i < 4; ++i) {
      if (fills(p + i * kWidth, i == 0 ? current : next[i - 1], next[i])) {
        return p + (i + 1) * kWidth;
      }
    }
    current = next[3];
    p += 4 * kWidth;
  }
  for (;;) {
    if (left() < kBlockReads) return p;
    const bool last = left() < kWidth + kBlockReads;
    const Mask following =
        last ? Mask{quickAt(plan, p + kWidth)} : V::zeros(quick.distance(p + kWidth));
    if (fills(p, current, following)) return p + kWidth;
    p += kWidth;
    if (last) return p;
    current = following;
  }
}

template <class V, class kEnd, class kNextOne, class kNextTrail, bool kAnyNext>
std::size_t scanFolded(const CandidatePlan& plan, const std::uint8_t* from, const std::uint8_t* end,
                       CandidateBlock* found, std::size_t room, std::size_t* tested) {
  std::size_t count = 0;
  const std::uint8_t* p = foldedBlocks<V, QuickTest<V, kEnd, kNextOne, kNextTrail, kAnyNext>>(
      plan, from, from, end, found, room, count);
  using Tail = typename V::Tail;
  if constexpr (!std::is_void_v<Tail>) {
    if (count < room) {
      p = foldedBlocks<Tail, QuickTest<Tail, kEnd, kNextOne, kNextTrail, kAnyNext>>(
          plan, from, p, end, found, room, count);
    }
  }
  if (count < room) p = scanFoldedBytewise(plan, from, p, end, found, room, &count);
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

// The folded kernel of processors without vector kernels, and of the tests.
inline std::size_t scanFoldedScalar(const CandidatePlan& plan, const std::uint8_t* from,
                                    const std::uint8_t* end, CandidateBlock* found,
                                    std::size_t room, std::size_t* tested) {
  std::size_t count = 0;
  *tested = static_cast<std::size_t>(
      scanFoldedBytewise(plan, from, from, end, found, room, &count) - from);
  return count;
}

// Lanes x of the block at p with x[offset0] == probe 0 and x[offset1] == probe 1.
template <class V>
inline typename V::Reg probeDistance(const std::uint8_t* p, std::size_t offset0,
                                     typename V::Reg first, std::size_t offset1,
                                     typename V::Reg second) {
  return V::both(V::differ(V::load(p + offset0), first), V::differ(V::load(p + offset1), second));
}

// The exact blocks of V from p on, as far as they read nothing at or past end; goes on filling
// found from count. Returns where it stopped: after the block that filled found, or before the
// first block it could not test.
template <class V>
const std::uint8_t* exactBlocks(const CandidatePlan& plan, const std::uint8_t* from,
                                const std::uint8_t* p, const std::uint8_t* end,
                                CandidateBlock* found, std::size_t room, std::size_t& count) {
  constexpr std::size_t kWidth = V::kWidth;
  const typename V::Reg first = V::row(plan.probe[0]);
  const typename V::Reg second = V::row(plan.probe[1]);
  const std::size_t offset0 = plan.probeOffset[0];
  const std::size_t offset1 = plan.probeOffset[1];
  auto add = [&](const std::uint8_t* block, typename V::Mask mask) {
    found[count++] = {static_cast<std::size_t>(block - from), mask};
    return count == room;
  };
  // Four blocks a round: most rounds find nothing.
  while (static_cast<std::size_t>(end - p) >= 4 * kWidth + offset1) {
    const typename V::Reg a = probeDistance<V>(p, offset0, first, offset1, second);
    const typename V::Reg b = probeDistance<V>(p + kWidth, offset0, first, offset1, second);
    const typename V::Reg c = probeDistance<V>(p + 2 * kWidth, offset0, first, offset1, second);
    const typename V::Reg d = probeDistance<V>(p + 3 * kWidth, offset0, first, offset1, second);
    if (V::zeros(V::either(V::either(a, b), V::either(c, d))) != 0) {
      const typename V::Reg round[4] = {a, b, c, d};
      for (std::size_t i = 0; i < 4; ++i) {
        const typename V::Mask mask = V::zeros(round[i]);
        if (mask != 0 && add(p + i * kWidth, mask)) return p + (i + 1) * kWidth;
      }
    }
    p += 4 * kWidth;
  }
  while (static_cast<std::size_t>(end - p) >= kWidth + offset1) {
    const typename V::Mask mask = V::zeros(probeDistance<V>(p, offset0, first, offset1, second));
    p += kWidth;
    if (mask != 0 && add(p - kWidth, mask)) return p;
  }
  return p;
}

template <class V>
std::size_t scanExact(const CandidatePlan& plan, const std::uint8_t* from, const std::uint8_t* end,
                      CandidateBlock* found, std::size_t room, std::size_t* tested) {
  std::size_t count = 0;
  const std::uint8_t* p = from;
  if constexpr (V::kWidth > 1) {
    p = exactBlocks<V>(plan, from, p, end, found, room, count);
    using Tail = typename V::Tail;
    if constexpr (!std::is_void_v<Tail>) {
      if (count < room) p = exactBlocks<Tail>(plan, from, p, end, found, room, count);
    }
  }
  // One position at a time for the rest.
  const std::size_t offset0 = plan.probeOffset[0];
  const std::size_t offset1 = plan.probeOffset[1];
  for (; static_cast<std::size_t>(end - p) > offset1 && count < room; ++p) {
    if (p[offset0] == plan.probeByte[0] && p[offset1] == plan.probeByte[1]) {
      found[count++] = {static_cast<std::size_t>(p - from), 1};
    }
  }
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

// Every position is a candidate: the plan's forms did not fit its registers.
inline std::size_t scanEverything(const CandidatePlan&, const std::uint8_t* from,
                                  const std::uint8_t* end, CandidateBlock* found, std::size_t room,
                                  std::size_t* tested) {
  constexpr std::size_t kBlock = 32;
  std::size_t count = 0;
  const std::uint8_t* p = from;
  while (p < end && count < room) {
    const std::size_t width = std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - p));
    found[count++] = {static_cast<std::size_t>(p - from), ~std::uint64_t{0} >> (64 - width)};
    p += width;
  }
  *tested = static_cast<std::size_t>(p - from);
  return count;
}

// No character folds to a unit that begins K at the anchor: nowhere is a candidate.
inline std::size_t scanNothing(const CandidatePlan&, const std::uint8_t* from,
                               const std::uint8_t* end, CandidateBlock*, std::size_t,
                               std::size_t* tested) {
  *tested = static_cast<std::size_t>(end - from);
  return 0;
}

// Whether the plan's forms fit the full test's registers.
inline bool fullTestFits(const CandidatePlan& plan) {
  return plan.anchorOne.count <= kMaxOneForms && plan.anchorPairs[0].count <= kMaxPairForms1 &&
         plan.anchorPairs[1].count <= kMaxPairForms2 && plan.nextOne[0].count <= kMaxOneForms &&
         plan.nextOne[1].count <= kMaxOneForms && plan.nextPairs[0].count <= kNextPairForms &&
         plan.nextPairs[1].count <= kNextPairForms;
}

// The common choices of every V: a plan that leaves no candidate or every position; nullptr when
// the plan needs a folded kernel.
inline CandidateScan commonKernel(const CandidatePlan& plan) {
  if (plan.kind == FilterKind::Exact) return nullptr;
  if (plan.everyPosition || !fullTestFits(plan)) return &scanEverything;
  if (plan.quickEnd.bytes.count == 0) return &scanNothing;
  if (!plan.quickNextAny && plan.quickNextOne.bytes.count == 0 &&
      plan.quickNextTrail.bytes.count == 0) {
    return &scanNothing;
  }
  return nullptr;
}

// Kernels whose sets are compared member by member, for V without shuffles: the end set padded to
// the smallest of kEndSizes that holds it (a kanji, a digit, a letter or kana, a voiced kana, and
// wider sets), the sets after the anchor to the smallest pair of kNextSizes (no test: any
// character will do; a kanji, a kana, a voiced kana, the signs, and the rest).
inline constexpr std::size_t kEndSizes[] = {1, 2, 4, 6, 8, kMaxEndBytes};
inline constexpr std::size_t kEndClasses = std::size(kEndSizes);
struct NextSizes {
  std::size_t ones;
  std::size_t trails;
};
inline constexpr NextSizes kNextSizes[] = {{0, 0}, {1, 1}, {1, 3},           {1, 5},
                                           {2, 3}, {2, 5}, {4, kMaxEndBytes}};
inline constexpr std::size_t kNextClasses = std::size(kNextSizes);
inline constexpr std::size_t kComparedShapes = kEndClasses * kNextClasses;

template <class V, std::size_t kShape>
constexpr CandidateScan comparedKernel() {
  constexpr std::size_t kEnds = kEndSizes[kShape / kNextClasses];
  constexpr NextSizes kNext = kNextSizes[kShape % kNextClasses];
  if constexpr (kNext.ones == 0) {
    return &scanFolded<V, Members<kEnds>, NoByte, NoByte, true>;
  } else {
    return &scanFolded<V, Members<kEnds>, Members<kNext.ones>, Members<kNext.trails>, false>;
  }
}

template <class V, std::size_t... kShape>
constexpr std::array<CandidateScan, kComparedShapes> comparedKernels(
    std::index_sequence<kShape...>) {
  return {comparedKernel<V, kShape>()...};
}

// The compared kernel for a plan that needs a folded one, or nullptr when its sets do not fit.
template <class V>
CandidateScan selectCompared(const CandidatePlan& plan) {
  std::size_t endClass = 0;
  while (endClass < kEndClasses && kEndSizes[endClass] < plan.quickEnd.bytes.count) ++endClass;
  std::size_t nextClass = 0;
  if (!plan.quickNextAny) {
    nextClass = 1;
    while (nextClass < kNextClasses &&
           (plan.quickNextOne.bytes.count > kNextSizes[nextClass].ones ||
            plan.quickNextTrail.bytes.count > kNextSizes[nextClass].trails)) {
      ++nextClass;
    }
  }
  if (endClass == kEndClasses || nextClass == kNextClasses) return nullptr;
  static constexpr std::array<CandidateScan, kComparedShapes> kKernels =
      comparedKernels<V>(std::make_index_sequence<kComparedShapes>{});
  return kKernels[endClass * kNextClasses + nextClass];
}

// Kernels whose sets are looked up in shuffle tables, for V with shuffles: each set as one byte
// or one or two tables (the characters after the anchor also as none), and, for a set that fits
// neither, the widest compared kernel.
using EndKinds = std::tuple<OneByte, Hashed<1>, Hashed<2>>;
using NextOneKinds = std::tuple<NoByte, OneByte, Hashed<1>>;
using NextTrailKinds = std::tuple<NoByte, OneByte, Hashed<1>, Hashed<2>>;
inline constexpr std::size_t kEndKinds = std::tuple_size_v<EndKinds>;
inline constexpr std::size_t kNextOneKinds = std::tuple_size_v<NextOneKinds>;
inline constexpr std::size_t kNextTrailKinds = std::tuple_size_v<NextTrailKinds>;
// Per end kind: any character after it, then each pair of kinds after it.
inline constexpr std::size_t kNextShapes = 1 + kNextOneKinds * kNextTrailKinds;
inline constexpr std::size_t kHashedShapes = kEndKinds * kNextShapes;

template <class V, std::size_t kShape>
constexpr CandidateScan hashedKernel() {
  using End = std::tuple_element_t<kShape / kNextShapes, EndKinds>;
  constexpr std::size_t kNext = kShape % kNextShapes;
  if constexpr (kNext == 0) {
    return &scanFolded<V, End, NoByte, NoByte, true>;
  } else {
    using One = std::tuple_element_t<(kNext - 1) / kNextTrailKinds, NextOneKinds>;
    using Trail = std::tuple_element_t<(kNext - 1) % kNextTrailKinds, NextTrailKinds>;
    return &scanFolded<V, End, One, Trail, false>;
  }
}

template <class V, std::size_t... kShape>
constexpr std::array<CandidateScan, kHashedShapes> hashedKernels(std::index_sequence<kShape...>) {
  return {hashedKernel<V, kShape>()...};
}

// The kind (an index into its list) that holds a set: no byte (where allowNone), one byte, or
// its tables (at most maxTables); -1 when none does.
template <class V>
int setKind(const QuickSet& set, bool allowNone, std::size_t maxTables) {
  if (set.bytes.count == 0) return allowNone ? 0 : -1;
  const int base = allowNone ? 1 : 0;
  if (set.bytes.count == 1) return base;
  const std::size_t tables = V::tablesOf(set);
  if (tables == 0 || tables > maxTables) return -1;
  return base + static_cast<int>(tables);
}

template <class V>
CandidateScan selectHashed(const CandidatePlan& plan) {
  static constexpr std::array<CandidateScan, kHashedShapes> kKernels =
      hashedKernels<V>(std::make_index_sequence<kHashedShapes>{});
  const int end = setKind<V>(plan.quickEnd, false, kMaxSetTables);
  int next = 0;
  if (!plan.quickNextAny) {
    const int one = setKind<V>(plan.quickNextOne, true, 1);
    const int trail = setKind<V>(plan.quickNextTrail, true, kMaxSetTables);
    next = one < 0 || trail < 0 ? -1 : 1 + one * static_cast<int>(kNextTrailKinds) + trail;
  }
  if (end < 0 || next < 0) {
    return plan.quickNextAny ? &scanFolded<V, Members<kMaxEndBytes>, NoByte, NoByte, true>
                             : &scanFolded<V, Members<kMaxEndBytes>, Members<2 * kMaxOneForms>,
                                           Members<kMaxEndBytes>, false>;
  }
  return kKernels[static_cast<std::size_t>(end) * kNextShapes + static_cast<std::size_t>(next)];
}

// The kernel for a plan, from the instantiations for V.
template <class V>
CandidateScan scanFor(const CandidatePlan& plan) {
  if (plan.kind == FilterKind::Exact) return &scanExact<V>;
  if (const CandidateScan common = commonKernel(plan)) return common;
  if constexpr (V::kShuffles) {
    return selectHashed<V>(plan);
  } else {
    const CandidateScan compared = selectCompared<V>(plan);
    return compared != nullptr ? compared : &scanEverything;
  }
}

}  // namespace
}  // namespace mokuji
