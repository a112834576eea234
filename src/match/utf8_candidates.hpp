// The candidate filter of UTF-8 matching: a quick test, many positions at a time, of where in a run
// of UTF-8 text a match of the keyword may pass through its anchor. It may name positions where
// there is no match (the matcher tries the full rules there), but never misses one.
//
// The anchor is a character of the keyword; its forms are the UTF-8 characters of the text that
// count as it (in folded mode many: a katakana, its hiragana and its half-width form). A lane e
// is a candidate when the last byte of a form of the anchor stands at e and, unless the plan
// says otherwise, the last byte of a form of the character after the anchor stands right behind
// it (as many bytes on as that form is long). The matcher compares the forms whole at the few
// lanes that pass.
//
// Plain data and declarations only: the kernels are compiled for SSE2, AVX2 and AVX-512BW (chosen
// at run time), and nothing inline here may end up compiled for AVX2 or AVX-512.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

inline constexpr std::size_t kUtf8AnchorEnds = 8;
inline constexpr std::size_t kUtf8NextEnds = 8;
// The farthest byte after a lane the test reads: the last byte of a four-byte character.
inline constexpr std::size_t kUtf8NextReach = 4;

struct Utf8CandidatePlan {
  // Lane e may end the anchor: e[0] == last[i] for some i.
  std::uint8_t anchorCount = 0;
  std::uint8_t last[kUtf8AnchorEnds] = {};
  // And some j has e[offset[j]] == next[j] (none: no test of the character after).
  std::uint8_t nextCount = 0;
  std::uint8_t offset[kUtf8NextEnds] = {};
  std::uint8_t next[kUtf8NextEnds] = {};
  // The forms did not fit: every position is a candidate.
  bool everyPosition = false;
  // The same sets as shuffle tables for the kernels that have them (utf8HashPlan): a byte b is
  // in the set when table[(b >> shift) & 15] == b. usable: the members' hashes differ and, for
  // the bytes after, all stand at offset[0].
  struct Hashed {
    bool usable = false;
    std::uint8_t shift = 0;
    std::uint8_t table[16] = {};
  };
  Hashed anchorHash;
  Hashed nextHash;
};

// Fills the plan's shuffle tables from its sets; to be done before choosing its kernel.
void utf8HashPlan(Utf8CandidatePlan& plan);

struct Utf8CandidateBlock {
  std::uint32_t offset;  // of the block's first lane from where the scan began
  std::uint64_t mask;    // bit i: lane offset + i is a candidate
};

// Tests the lanes from `from` on, a block of `width` at a time (the last ones maybe narrower), at
// most maxBlocks blocks and only as long as the test reads nothing at or past end. Writes the
// blocks that hold candidates to found and returns how many; *tested is how many lanes were
// tested, fewer than maxBlocks * width only where the end stopped it.
using Utf8CandidateScan = std::size_t (*)(const Utf8CandidatePlan& plan, const std::uint8_t* from,
                                          const std::uint8_t* end, std::size_t maxBlocks,
                                          Utf8CandidateBlock* found, std::size_t* tested);

struct Utf8CandidateKernel {
  Utf8CandidateScan scan = nullptr;
  std::size_t width = 1;  // lanes per block (at most 64)
};

// Fastest: the widest kernels the processor runs (AVX-512BW, then AVX2); Avx2: no wider than
// AVX2; Portable: those every processor of the build's architecture runs (the tests hold all to
// the same candidates).
enum class Utf8KernelChoice : std::uint8_t { Fastest, Avx2, Portable };

Utf8CandidateKernel selectUtf8Kernel(const Utf8CandidatePlan& plan,
                                     Utf8KernelChoice choice = Utf8KernelChoice::Fastest);

// Whether lane e passes the plan's test, one lane at a time (the same test as the kernels, for the
// lanes too near the end of a run for them); bytes at or past end count as none.
bool utf8CandidateAt(const Utf8CandidatePlan& plan, const std::uint8_t* e, const std::uint8_t* end);

}  // namespace mokuji
