// Building the candidate plan from a keyword, the SSE2 and the bytewise instantiations of the
// kernels, and the choice of kernel for the processor.
#include "match/candidate_filter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "match/fold.hpp"
#include "text/sjis.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "match/candidate_kernels.hpp"

namespace mokuji {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MOKUJI_HAVE_WIDE_KERNELS 1
// candidate_filter_avx2.cpp and candidate_filter_avx512.cpp; to be called only where the
// processor runs AVX2, and AVX-512BW.
CandidateKernel selectAvx2Kernel(const CandidatePlan& plan);
CandidateKernel selectAvx512Kernel(const CandidatePlan& plan);
// candidate_filter_avx512vbmi.cpp; only where the processor runs AVX-512BW, VL and VBMI.
CandidateKernel selectAvx512VbmiKernel(const CandidatePlan& plan);
#endif

namespace {

#if defined(__SSE2__)
struct Sse2 {
  using Reg = __m128i;
  using Mask = std::uint32_t;
  using Tail = void;
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kShuffles = false;
  static Reg load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg row(const Splat& s) { return _mm_load_si128(reinterpret_cast<const Reg*>(s.bytes)); }
  static Reg differ(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg either(Reg a, Reg b) { return _mm_min_epu8(a, b); }
  static Reg both(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg never() { return _mm_set1_epi8(-1); }
  static Mask zeros(Reg a) {
    return static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())));
  }
};
#endif

// The forms of a unit number at most 2 one-byte and 4 two-byte characters, and a set gathers
// those of at most one one-byte and one two-byte unit, which always fits; the flags only make a
// miscount cost speed instead of a match.
[[nodiscard]] bool addByte(ByteForms& forms, std::uint8_t byte) {
  for (std::size_t i = 0; i < forms.count; ++i) {
    if (forms.bytes[i] == byte) return true;
  }
  if (forms.count == kMaxForms) return false;
  forms.bytes[forms.count++] = byte;
  return true;
}

[[nodiscard]] bool addPair(PairForms& forms, unsigned code) {
  const auto lead = static_cast<std::uint8_t>(code >> 8);
  const auto trail = static_cast<std::uint8_t>(code & 0xFF);
  for (std::size_t i = 0; i < forms.count; ++i) {
    if (forms.lead[i] == lead && forms.trail[i] == trail) return true;
  }
  if (forms.count == kMaxForms) return false;
  forms.lead[forms.count] = lead;
  forms.trail[forms.count] = trail;
  ++forms.count;
  return true;
}

[[nodiscard]] bool addEnd(EndBytes& ends, std::uint8_t byte) {
  for (std::size_t i = 0; i < ends.count; ++i) {
    if (ends.bytes[i] == byte) return true;
  }
  if (ends.count == kMaxEndBytes) return false;
  ends.bytes[ends.count++] = byte;
  return true;
}

[[nodiscard]] bool addEnds(EndBytes& ends, const ByteForms& forms) {
  bool fits = true;
  for (std::size_t i = 0; i < forms.count; ++i) fits = addEnd(ends, forms.bytes[i]) && fits;
  return fits;
}

[[nodiscard]] bool addEnds(EndBytes& ends, const PairForms& forms) {
  bool fits = true;
  for (std::size_t i = 0; i < forms.count; ++i) fits = addEnd(ends, forms.trail[i]) && fits;
  return fits;
}

// The one-byte characters that fold to the one-byte unit `value`.
[[nodiscard]] bool addOneByteForms(ByteForms& forms, std::uint8_t value) {
  bool fits = true;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!isLeadByte(static_cast<std::uint8_t>(byte)) && kFoldOneByte[byte] == value) {
      fits = addByte(forms, static_cast<std::uint8_t>(byte)) && fits;
    }
  }
  return fits;
}

// The two-byte codes below kFoldIdentityFrom ordered by the unit they fold to (then by code), so
// that a plan finds a unit's forms without walking every code.
struct FormEntry {
  PackedUnit unit;
  std::uint16_t code;
};
using FormIndex = std::array<FormEntry, kFoldIdentityFrom - kFoldTableFirstCode>;

const FormIndex& formsByUnit() {
  static const FormIndex index = [] {
    FormIndex entries{};
    for (unsigned code = kFoldTableFirstCode; code < kFoldIdentityFrom; ++code) {
      entries[code - kFoldTableFirstCode] = {kFoldLowCodes[code - kFoldTableFirstCode],
                                             static_cast<std::uint16_t>(code)};
    }
    std::sort(entries.begin(), entries.end(), [](const FormEntry& a, const FormEntry& b) {
      return a.unit != b.unit ? a.unit < b.unit : a.code < b.code;
    });
    return entries;
  }();
  return index;
}

// The two-byte characters that fold to `unit`.
[[nodiscard]] bool addTwoByteForms(PairForms& forms, PackedUnit unit) {
  bool fits = true;
  const FormIndex& index = formsByUnit();
  const auto [first, last] =
      std::equal_range(index.begin(), index.end(), FormEntry{unit, 0},
                       [](const FormEntry& a, const FormEntry& b) { return a.unit < b.unit; });
  for (auto entry = first; entry != last; ++entry) fits = addPair(forms, entry->code) && fits;
  if (unit >= kFoldIdentityFrom && isLeadByte(static_cast<std::uint8_t>(unit >> 8))) {
    fits = addPair(forms, unit) && fits;  // a code from here on folds to itself, its only form
  }
  return fits;
}

// The characters that can stand for keyword[k..] first: those folding to the one-byte unit
// keyword[k], and those folding to the two-byte unit keyword[k], keyword[k + 1]. The two-byte
// forms of the one-byte unit go to pairsOfOne, or with the others when it is null.
[[nodiscard]] bool addForms(ByteForms& one, PairForms* pairsOfOne, PairForms& pairsOfTwo,
                            const std::uint8_t* keyword, std::size_t length, std::size_t k) {
  bool fits = true;
  if (!isLeadByte(keyword[k])) {
    fits = addOneByteForms(one, keyword[k]) && fits;
    fits = addTwoByteForms(pairsOfOne != nullptr ? *pairsOfOne : pairsOfTwo, keyword[k]) && fits;
  }
  // No two-byte unit begins with 0x00.
  if (k + 1 < length && keyword[k] != 0) {
    fits = addTwoByteForms(pairsOfTwo, static_cast<PackedUnit>(keyword[k] << 8 | keyword[k + 1])) &&
           fits;
  }
  return fits;
}

// A byte across a register.
void splat(Splat& row, std::uint8_t byte) { std::memset(row.bytes, byte, sizeof row.bytes); }

void splatForms(FormSplats& splats, const std::uint8_t* lead, const std::uint8_t* trail,
                std::size_t count) {
  for (std::size_t i = 0; i < kMaxForms; ++i) {
    const std::size_t j = i < count ? i : 0;
    splat(splats.lead[i], lead[j]);
    splat(splats.trail[i], trail[j]);
  }
  splat(splats.off, count != 0 ? 0x00 : 0xFF);
}

void splatForms(FormSplats& splats, const ByteForms& forms) {
  splatForms(splats, forms.bytes, forms.bytes, forms.count);
}

void splatForms(FormSplats& splats, const PairForms& forms) {
  splatForms(splats, forms.lead, forms.trail, forms.count);
}

// The byte's hash in a shuffle table: bits shift to shift + 3.
constexpr unsigned hashOf(std::uint8_t byte, unsigned shift) { return (byte >> shift) & 0x0F; }

// The registers of a quick set: its members, and the fewest tables that hold them under the
// hash that spreads them best.
void splatSet(QuickSet& set) {
  for (std::size_t i = 0; i < kMaxEndBytes; ++i) {
    splat(set.member[i], set.bytes.bytes[i < set.bytes.count ? i : 0]);
  }
  splat(set.off, set.bytes.count != 0 ? 0x00 : 0xFF);
  constexpr unsigned kShifts = 5;  // bits 0-3 to 4-7
  std::size_t fewest = kMaxEndBytes + 1;
  for (unsigned shift = 0; shift < kShifts; ++shift) {
    std::size_t perHash[16] = {};
    std::size_t most = 0;
    for (std::size_t i = 0; i < set.bytes.count; ++i) {
      most = std::max(most, ++perHash[hashOf(set.bytes.bytes[i], shift)]);
    }
    if (most < fewest) {
      fewest = most;
      set.shift = static_cast<std::uint8_t>(shift);
    }
  }
  set.tables = fewest <= kMaxSetTables ? static_cast<std::uint8_t>(fewest) : 0;
  if (set.tables == 0) return;
  std::uint8_t table[kMaxSetTables][16];
  std::size_t filled[16] = {};
  for (unsigned h = 0; h < 16; ++h) {
    // A byte of another hash stands where no member does.
    const auto other = static_cast<std::uint8_t>((h ^ 1u) << set.shift);
    for (std::size_t t = 0; t < kMaxSetTables; ++t) table[t][h] = other;
  }
  for (std::size_t i = 0; i < set.bytes.count; ++i) {
    const std::uint8_t byte = set.bytes.bytes[i];
    const unsigned h = hashOf(byte, set.shift);
    table[filled[h]++][h] = byte;
  }
  for (std::size_t t = 0; t < kMaxSetTables; ++t) {
    for (std::size_t at = 0; at < kSplatBytes; at += 16)
      std::memcpy(set.table[t].bytes + at, table[t], 16);
  }
}

// The 64-entry tables of a quick set, by the byte's low six bits: as splatSet's, a byte of
// another index where no member stands.
void splatWideSet(QuickSet& set) {
  constexpr std::size_t kEntries = sizeof(Splat{}.bytes);
  std::size_t filled[kEntries] = {};
  std::size_t most = 0;
  for (std::size_t i = 0; i < set.bytes.count; ++i) {
    most = std::max(most, ++filled[set.bytes.bytes[i] % kEntries]);
  }
  set.wideTables = most <= kMaxSetTables ? static_cast<std::uint8_t>(most) : 0;
  if (set.wideTables == 0) return;
  for (std::size_t t = 0; t < kMaxSetTables; ++t) {
    for (std::size_t h = 0; h < kEntries; ++h)
      set.wideTable[t].bytes[h] = static_cast<std::uint8_t>(h ^ 1);
  }
  std::fill(std::begin(filled), std::end(filled), 0);
  for (std::size_t i = 0; i < set.bytes.count; ++i) {
    const std::uint8_t byte = set.bytes.bytes[i];
    set.wideTable[filled[byte % kEntries]++].bytes[byte % kEntries] = byte;
  }
}

// What the kernels read beside the forms: the registers and the table of classes.
void splatFolded(CandidatePlan& plan) {
  splatForms(plan.anchorOneSplats, plan.anchorOne);
  for (std::size_t u = 0; u < 2; ++u) {
    splatForms(plan.anchorPairSplats[u], plan.anchorPairs[u]);
    splatForms(plan.nextOneSplats[u], plan.nextOne[u]);
    splatForms(plan.nextPairSplats[u], plan.nextPairs[u]);
    splat(plan.nextAnyOff[u], plan.nextAny[u] ? 0x00 : 0xFF);
  }
  QuickSet* const sets[] = {&plan.quickEnd, &plan.quickNextOne, &plan.quickNextTrail};
  for (std::size_t k = 0; k < std::size(sets); ++k) {
    splatSet(*sets[k]);
    splatWideSet(*sets[k]);
    for (std::size_t i = 0; i < sets[k]->bytes.count; ++i) {
      plan.quickClass[sets[k]->bytes.bytes[i]] |= static_cast<std::uint8_t>(1u << k);
    }
  }
}

// The plan that anchors at byte `anchor` of K.
void planFoldedAt(CandidatePlan& plan, const std::uint8_t* keyword, std::size_t length,
                  std::size_t anchor) {
  plan = CandidatePlan{};
  plan.kind = FilterKind::Folded;
  plan.anchor = static_cast<std::uint8_t>(anchor);
  bool fits =
      addForms(plan.anchorOne, &plan.anchorPairs[0], plan.anchorPairs[1], keyword, length, anchor);
  for (std::size_t u = 0; u < 2; ++u) {
    const std::size_t k = anchor + u + 1;  // where K goes on after an anchor unit of u + 1 bytes
    if (k >= length) {
      plan.nextAny[u] = true;
    } else {
      fits = addForms(plan.nextOne[u], nullptr, plan.nextPairs[u], keyword, length, k) && fits;
    }
  }

  fits = addEnds(plan.quickEnd.bytes, plan.anchorOne) && fits;
  for (std::size_t u = 0; u < 2; ++u) {
    if (plan.anchorPairs[u].count == 0 && (u == 1 || plan.anchorOne.count == 0)) continue;
    fits = addEnds(plan.quickEnd.bytes, plan.anchorPairs[u]) && fits;
    plan.quickNextAny = plan.quickNextAny || plan.nextAny[u];
    fits = addEnds(plan.quickNextOne.bytes, plan.nextOne[u]) && fits;
    fits = addEnds(plan.quickNextTrail.bytes, plan.nextPairs[u]) && fits;
  }
  plan.everyPosition = !fits;
  splatFolded(plan);
}

struct SampleScan {
  std::size_t positions = 0;   // tested
  std::size_t candidates = 0;  // positions
};

SampleScan scanSample(const CandidatePlan& plan, const std::uint8_t* sample, std::size_t length) {
  constexpr std::size_t kRoom = 64;
  const CandidateKernel kernel = selectKernel(plan);
  CandidateBlock found[kRoom];
  SampleScan result;
  const std::uint8_t* p = sample;
  const std::uint8_t* end = sample + length;
  for (;;) {
    std::size_t tested = 0;
    const std::size_t count = kernel.scan(plan, p, end, found, kRoom, &tested);
    result.positions += tested;
    for (std::size_t i = 0; i < count; ++i) result.candidates += std::popcount(found[i].mask);
    p += tested;
    if (count < kRoom) return result;
  }
}

// How many blocks of `width` positions of the sample the folded kernels' quick test lets
// through to the full test.
std::size_t quickPasses(const CandidatePlan& plan, const std::uint8_t* sample, std::size_t length,
                        std::size_t width) {
  const auto passes = [&](std::size_t e) {
    return (plan.quickClass[sample[e]] & 1) != 0 &&
           (plan.quickNextAny || (plan.quickClass[sample[e + 1]] & 2) != 0 ||
            (plan.quickClass[sample[e + 2]] & 4) != 0);
  };
  std::size_t count = 0;
  std::size_t lastBlock = length;  // none yet
  for (std::size_t e = 0; e + 2 < length; ++e) {
    if (!passes(e)) continue;
    // e lets y = e and y = e - 1 through.
    for (std::size_t y = e > 0 ? e - 1 : 0; y <= e; ++y) {
      if (y / width != lastBlock) {
        lastBlock = y / width;
        ++count;
      }
    }
  }
  return count;
}

// Vector operations of the quick test of a block: a set compared member by member takes two for
// each member (compare, merge), a set in tables two for the hash and two for each table, a set
// of one byte one; and one or two to put the sets together.
double quickOperations(const CandidatePlan& plan, bool shuffles) {
  const auto set = [&](const QuickSet& s) -> double {
    if (s.bytes.count == 0) return 0;
    if (s.bytes.count == 1) return 1;
    if (shuffles && s.tables != 0) return 2.0 + 3.0 * s.tables - 1.0;
    return 2.0 * s.bytes.count;
  };
  const double next = plan.quickNextAny ? 0 : set(plan.quickNextOne) + set(plan.quickNextTrail) + 2;
  return set(plan.quickEnd) + next;
}

// A rough rarity for keywords with no sample to go by: the lead bytes of kana and punctuation are
// everywhere in Japanese text, the other lead bytes and the ASCII of the fields (digits, commas,
// line ends) often.
std::uint64_t guessedCount(std::uint8_t byte) {
  if (byte >= 0x81 && byte <= 0x83) return 100;
  if (isLeadByte(byte) || (byte >= '0' && byte <= '9') || byte == ',' || byte == ' ' ||
      byte == kCR || byte == kLF) {
    return 30;
  }
  return 10;
}

}  // namespace

void planExact(CandidatePlan& plan, const std::uint8_t* keyword, std::size_t length,
               const std::uint8_t* sample, std::size_t sampleLength) {
  assert(length >= 1);
  plan = CandidatePlan{};
  plan.kind = FilterKind::Exact;
  std::uint32_t counts[256] = {};
  for (std::size_t i = 0; i < sampleLength; ++i) ++counts[sample[i]];
  auto count = [&](std::size_t i) -> std::uint64_t {
    return sampleLength != 0 ? counts[keyword[i]] + 1u : guessedCount(keyword[i]);
  };
  std::size_t best0 = 0;
  std::size_t best1 = length - 1;
  for (std::size_t i = 0; i < length; ++i) {
    for (std::size_t j = i + 1; j < length; ++j) {
      const std::uint64_t score = count(i) * count(j);
      const std::uint64_t bestScore = count(best0) * count(best1);
      // On a tie the wider pair: bytes far apart depend less on each other.
      if (score < bestScore || (score == bestScore && j - i > best1 - best0)) {
        best0 = i;
        best1 = j;
      }
    }
  }
  plan.probeOffset[0] = static_cast<std::uint8_t>(best0);
  plan.probeOffset[1] = static_cast<std::uint8_t>(best1);
  plan.probeByte[0] = keyword[best0];
  plan.probeByte[1] = keyword[best1];
  splat(plan.probe[0], plan.probeByte[0]);
  splat(plan.probe[1], plan.probeByte[1]);
}

void planFolded(CandidatePlan& plan, const std::uint8_t* keyword, std::size_t length,
                const std::uint8_t* sample, std::size_t sampleLength) {
  assert(length >= 1);
  planFoldedAt(plan, keyword, length, 0);
  if (sampleLength == 0) return;
  // Rough costs in cycles, measured once on the benchmark's kana-heavy index and kept as round
  // figures: a quarter of a cycle per vector operation of the quick test of a block (four a
  // cycle); about 30 for a block the quick test lets through (the full test's loads and
  // compares, and the branch it usually mispredicts); and for each candidate about 40 for an
  // attempt by the full rules plus 10 for every byte of K before the anchor, which the attempt
  // must walk back over. Only their ratios matter: they pick the anchor, never an answer.
  const CandidateKernel kernel = selectKernel(plan);
  auto cost = [&](const CandidatePlan& trial) {
    const SampleScan scan = scanSample(trial, sample, sampleLength);
    const double blocks = static_cast<double>(scan.positions) / static_cast<double>(kernel.width);
    return 0.25 * quickOperations(trial, kernel.shuffles) * blocks +
           30.0 * static_cast<double>(quickPasses(trial, sample, sampleLength, kernel.width)) +
           (40.0 + 10.0 * trial.anchor) * static_cast<double>(scan.candidates);
  };
  double best = cost(plan);
  CandidatePlan trial;
  for (std::size_t k = isLeadByte(keyword[0]) ? 2 : 1; k < length;
       k += isLeadByte(keyword[k]) ? 2 : 1) {
    // A mark may be the second byte of a record's two-byte unit: no character starts there.
    if (keyword[k] == 0xDE || keyword[k] == 0xDF) continue;
    planFoldedAt(trial, keyword, length, k);
    const double c = cost(trial);
    if (c < best) {
      best = c;
      plan = trial;
    }
  }
}

CandidateKernel selectKernel(const CandidatePlan& plan, KernelChoice choice) {
#if defined(MOKUJI_HAVE_WIDE_KERNELS)
  if (choice == KernelChoice::Fastest && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")) {
    return selectAvx512VbmiKernel(plan);
  }
  if ((choice == KernelChoice::Fastest || choice == KernelChoice::Avx512) &&
      __builtin_cpu_supports("avx512bw")) {
    return selectAvx512Kernel(plan);
  }
  if (choice != KernelChoice::Portable && choice != KernelChoice::Bytewise &&
      __builtin_cpu_supports("avx2")) {
    return selectAvx2Kernel(plan);
  }
#endif
#if defined(__SSE2__)
  if (choice != KernelChoice::Bytewise) return {scanFor<Sse2>(plan), Sse2::kWidth, false};
#endif
  if (plan.kind == FilterKind::Exact) return {&scanExact<Scalar>, Scalar::kWidth, false};
  if (const CandidateScan common = commonKernel(plan)) return {common, Scalar::kWidth, false};
  return {&scanFoldedScalar, Scalar::kWidth, false};
}

}  // namespace mokuji
