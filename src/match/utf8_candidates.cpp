// The SSE2 (or plain) instantiation of the UTF-8 candidate kernels, the one-lane test and the
// choice of kernel for the processor.
#include "match/utf8_candidates.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "match/utf8_kernels.hpp"

namespace mokuji {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set under the same condition that guards the bodies of the two AVX files, so selectUtf8Kernel
// refers to their functions only in builds that define them.
#define MOKUJI_HAVE_AVX2_UTF8_KERNELS 1
// utf8_candidates_avx2.cpp and utf8_candidates_avx512.cpp; to be called only where the processor
// runs AVX2, or AVX-512BW.
Utf8CandidateKernel selectAvx2Utf8Kernel(const Utf8CandidatePlan& plan);
Utf8CandidateKernel selectAvx512Utf8Kernel(const Utf8CandidatePlan& plan);
#endif

namespace {

#if defined(__SSE2__)
// A Test here is a byte mask, 0xFF in each lane that passes, so "either" is a plain or. With no
// Tail, a scan stops once fewer than 20 bytes are left (16 lanes and a reach of 4). SSE2 has no
// byte shuffle, hence no Hash members.
struct Sse2 {
  using Reg = __m128i;
  using Test = __m128i;
  using Tail = void;
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kShuffles = false;
  static Reg load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static std::uint64_t bits(Reg a) { return static_cast<std::uint32_t>(_mm_movemask_epi8(a)); }
};
using Portable = Sse2;
#else
struct Bytewise {
  using Reg = std::uint8_t;
  using Test = std::uint8_t;
  using Tail = void;
  static constexpr std::size_t kWidth = 1;
  static constexpr bool kShuffles = false;
  static Reg load(const std::uint8_t* p) { return *p; }
  static Reg splat(std::uint8_t b) { return b; }
  static Reg eq(Reg a, Reg b) { return a == b ? 0xFF : 0; }
  static Reg either(Reg a, Reg b) { return a | b; }
  static Reg both(Reg a, Reg b) { return a & b; }
  // A passing lane is 0xFF, and a block has one lane, so its lowest bit is the whole mask.
  static std::uint64_t bits(Reg a) { return a & 1u; }
};
using Portable = Bytewise;
#endif

}  // namespace

// Reads e[0] unchecked, so e must lie before end.
bool utf8CandidateAt(const Utf8CandidatePlan& plan, const std::uint8_t* e,
                     const std::uint8_t* end) {
  if (plan.everyPosition) return true;
  bool anchor = false;
  for (std::size_t i = 0; i < plan.anchorCount && !anchor; ++i) anchor = e[0] == plan.last[i];
  if (!anchor || plan.nextCount == 0) return anchor;
  for (std::size_t j = 0; j < plan.nextCount; ++j) {
    // The distance is tested before the read: with 3 bytes left, offset 2 is still read but offset
    // 3 would be end itself.
    if (end - e > plan.offset[j] && e[plan.offset[j]] == plan.next[j]) return true;
  }
  return false;
}

namespace {

// A table for the n bytes of set: the first shift that gives them different hashes.
Utf8CandidatePlan::Hashed hashedSet(const std::uint8_t* set, std::size_t n) {
  // For {0x81, 0x91}, shift 0 gives hash 1 twice, while shift 1 gives 0 and 8 and is taken. A set
  // that holds the same byte twice collides at every shift and stays unusable, which leaves the
  // kernels to compare members in turn.
  Utf8CandidatePlan::Hashed hashed;
  for (unsigned shift = 0; shift <= 4 && !hashed.usable; ++shift) {
    bool taken[16] = {};
    bool distinct = true;
    for (std::size_t i = 0; i < n && distinct; ++i) {
      const unsigned h = (set[i] >> shift) & 15u;
      distinct = !taken[h];
      taken[h] = true;
    }
    if (!distinct) continue;
    hashed.usable = true;
    // With a shift of at most 4, the largest filler below is 15 << 4 = 0xF0, which still fits in a
    // byte.
    hashed.shift = static_cast<std::uint8_t>(shift);
    // An entry no member has holds a byte of another hash, which no byte looked up there equals.
    for (unsigned h = 0; h < 16; ++h)
      hashed.table[h] = static_cast<std::uint8_t>((h ^ 1u) << shift);
    // Must follow the fillers, since it overwrites the entries that members own.
    for (std::size_t i = 0; i < n; ++i) hashed.table[(set[i] >> shift) & 15u] = set[i];
  }
  return hashed;
}

}  // namespace

void utf8HashPlan(Utf8CandidatePlan& plan) {
  plan.anchorHash = hashedSet(plan.last, plan.anchorCount);
  // Cleared first, so a plan whose offsets differ ends up with an unusable table, not one left
  // from an earlier call.
  plan.nextHash = {};
  bool oneOffset = plan.nextCount > 0;
  for (std::size_t j = 1; j < plan.nextCount; ++j)
    oneOffset = oneOffset && plan.offset[j] == plan.offset[0];
  // The hashed test loads the text once, at offset[0], so one table can serve only when all the
  // bytes stand at that offset.
  if (oneOffset) plan.nextHash = hashedSet(plan.next, plan.nextCount);
}

// Each step falls through to the next narrower one when the processor lacks the instructions, so
// asking for Avx2 may still yield the portable kernel. The plan's hash tables must be filled by
// now, as their usable flags help pick the scan.
Utf8CandidateKernel selectUtf8Kernel(const Utf8CandidatePlan& plan, Utf8KernelChoice choice) {
#if defined(MOKUJI_HAVE_AVX2_UTF8_KERNELS)
  if (choice == Utf8KernelChoice::Fastest && __builtin_cpu_supports("avx512bw")) {
    return selectAvx512Utf8Kernel(plan);
  }
  if (choice != Utf8KernelChoice::Portable && __builtin_cpu_supports("avx2")) {
    return selectAvx2Utf8Kernel(plan);
  }
#endif
  (void)choice;
  return {utf8ScanFor<Portable>(plan), Portable::kWidth};
}

}  // namespace mokuji
