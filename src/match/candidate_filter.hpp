// The candidate filter: a quick test, many positions at a time, of where in a run of bytes the
// matcher should look for a match of the working keyword K. It may name positions where there is
// none (the matcher applies the full rules there), but it never misses one where there is.
//
// Exact mode probes two bytes of K at their offsets: a match starting at x has them at x plus
// those offsets. Folded mode looks for the anchor: the character of a match that stands for the
// anchor byte of K, and the character after it. The record units that make up K start wherever
// K's own characters start (only a half-width katakana and its voiced or semi-voiced mark may
// come as one two-byte unit), so a match starting at x has, at some y with
// anchor <= y - x <= 2 * anchor, a character that folds to a unit beginning K at the anchor,
// followed by one that folds to a unit going on from there. Characters are recognised by their
// forms: the one-byte characters and the two-byte codes that fold to the unit.
//
// A plan holds everything a kernel reads, the bytes it compares already repeated across a
// register (kSplatBytes), so that a kernel call sets nothing up: the matcher calls a kernel once
// for every block of candidates, and for every short record a keyword set hands it.
//
// This header is plain data and declarations only: the kernels are compiled for SSE2, AVX2 and
// AVX-512 (chosen at run time), and nothing inline here may end up compiled for the wider ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

// Enough for the forms of any unit, or of a one-byte and a two-byte unit together.
inline constexpr std::size_t kMaxForms = 5;
// Enough for the end bytes of the forms of two such sets.
inline constexpr std::size_t kMaxEndBytes = 2 * kMaxForms;

// The widest register of any kernel, in bytes (AVX-512).
inline constexpr std::size_t kSplatBytes = 64;

// One byte repeated across the widest register; a narrower kernel loads the first bytes. The
// planning functions write every row that the kernels of their plan read.
struct alignas(kSplatBytes) Splat {
  std::uint8_t bytes[kSplatBytes];
};

// One-byte characters.
struct ByteForms {
  std::uint8_t count = 0;
  std::uint8_t bytes[kMaxForms] = {};
};

// Two-byte characters: lead[i] followed by trail[i].
struct PairForms {
  std::uint8_t count = 0;
  std::uint8_t lead[kMaxForms] = {};
  std::uint8_t trail[kMaxForms] = {};
};

// Bytes that may end a character: one-byte forms and trail bytes of two-byte forms.
struct EndBytes {
  std::uint8_t count = 0;
  std::uint8_t bytes[kMaxEndBytes] = {};
};

// Forms in registers: form i in lead[i] and trail[i] (a one-byte form in both), the rows past
// the count repeating form 0; off is 0xFF when there is no form at all, else 0.
struct FormSplats {
  Splat lead[kMaxForms];
  Splat trail[kMaxForms];
  Splat off;
};

// How many shuffle tables a set of bytes may take (each a 16-entry look-up by the byte's hash).
inline constexpr std::size_t kMaxSetTables = 2;

// A set of bytes that the quick test looks for at one position, in the forms its kernels test
// membership by: each member compared in turn (member[i], the rows past the count repeating
// member 0; off as for FormSplats), or, where the processor shuffles bytes, looked up by the
// hash (the byte shifted right by `shift`, low four bits) in `tables` tables, each holding at
// every hash one member with that hash or a byte with another (so never a false member). Where
// it permutes bytes from two registers (AVX-512 VBMI), the same by the byte's low six bits in
// `wideTables` tables of 64 entries, which needs no shift.
struct QuickSet {
  EndBytes bytes;
  Splat member[kMaxEndBytes];
  Splat off;
  std::uint8_t shift = 0;
  std::uint8_t tables = 0;  // 0: the members do not fit kMaxSetTables tables
  Splat table[kMaxSetTables];
  std::uint8_t wideTables = 0;  // as tables
  Splat wideTable[kMaxSetTables];
};

enum class FilterKind : std::uint8_t { Exact, Folded };

struct CandidatePlan {
  FilterKind kind = FilterKind::Exact;

  // Exact: a match at x has x[probeOffset[i]] == probeByte[i]; probeOffset[0] <= probeOffset[1].
  std::uint8_t probeOffset[2] = {0, 0};
  std::uint8_t probeByte[2] = {0, 0};
  Splat probe[2];

  // Folded: a byte offset in K where a character of K starts (never a voiced or semi-voiced
  // mark). Candidates are the positions where the anchor character may start.
  std::uint8_t anchor = 0;
  // The anchor character: anchorOne folds to the one-byte unit K[anchor]; anchorPairs[u] fold
  // to a unit of u + 1 bytes from there.
  ByteForms anchorOne;
  PairForms anchorPairs[2];
  // The character after an anchor unit of u + 1 bytes, when K goes on (else nextAny[u]).
  ByteForms nextOne[2];
  PairForms nextPairs[2];
  bool nextAny[2] = {false, false};

  // The full test's forms in registers, and nextAnyOff[u]: 0 when nextAny[u], else 0xFF.
  FormSplats anchorOneSplats;
  FormSplats anchorPairSplats[2];
  FormSplats nextOneSplats[2];
  FormSplats nextPairSplats[2];
  Splat nextAnyOff[2];

  // The first, quicker test, made where the anchor character would end: there stands one of
  // quickEnd (its one-byte forms and the trail bytes of its two-byte forms), and after it a
  // character ends in quickNextOne one byte later or in quickNextTrail two bytes later (the
  // same for the characters after either size of anchor unit), unless quickNextAny.
  QuickSet quickEnd;
  QuickSet quickNextOne;
  QuickSet quickNextTrail;
  bool quickNextAny = false;
  // The three sets by byte value, for the bytewise test: bit 0 quickEnd, bit 1 quickNextOne,
  // bit 2 quickNextTrail.
  std::uint8_t quickClass[256] = {};

  // Set when the forms did not fit: then every position is a candidate.
  bool everyPosition = false;
};

// Builds the plan for a keyword: in Exact mode the typed bytes, in Folded mode the folded units.
// A sample of the text to be searched, when given, lets the plan go for what is rare there: the
// rarest bytes of K for Exact, and for Folded the anchor that leaves the fewest candidates in the
// sample. Without one, Exact probes K's first and last bytes and Folded anchors at K's start.
void planExact(CandidatePlan& plan, const std::uint8_t* keyword, std::size_t length,
               const std::uint8_t* sample, std::size_t sampleLength);
void planFolded(CandidatePlan& plan, const std::uint8_t* keyword, std::size_t length,
                const std::uint8_t* sample, std::size_t sampleLength);

// A block of positions with candidates: bit i of mask marks the position offset + i from where
// the scan began.
struct CandidateBlock {
  std::size_t offset;
  std::uint64_t mask;
};

// Tests the positions from `from` on, a block of `width` at a time and the last ones one by one,
// only as far as the test reads no byte at or past end, and stops after the block that fills
// `found` (room for `room` >= 1 blocks). Returns how many blocks it wrote, in order; *tested is
// how many positions from `from` on were tested, which after a stop ends with the last block
// written. The positions past the tested ones are for the matcher's own attempts.
using CandidateScan = std::size_t (*)(const CandidatePlan& plan, const std::uint8_t* from,
                                      const std::uint8_t* end, CandidateBlock* found,
                                      std::size_t room, std::size_t* tested);

struct CandidateKernel {
  CandidateScan scan;
  std::size_t width;  // positions per block, the tail's aside
  bool shuffles;      // whether its quick sets are looked up in tables
};

// Fastest: the fastest kernels this processor runs (the VBMI folded kernels with the AVX-512
// exact ones, AVX-512, AVX2, SSE2); Avx512: the AVX-512 kernels without VBMI; Avx2: no wider
// than AVX2; Portable: those every processor of the build's architecture runs (SSE2 on x86-64);
// Bytewise: one position at a time, as on processors with no vector kernels. Each falls back to
// the next where the processor lacks it; the tests hold them all to the same candidates.
enum class KernelChoice : std::uint8_t { Fastest, Avx512, Avx2, Portable, Bytewise };

CandidateKernel selectKernel(const CandidatePlan& plan,
                             KernelChoice choice = KernelChoice::Fastest);

}  // namespace mokuji
