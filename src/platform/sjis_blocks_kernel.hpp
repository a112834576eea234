// The block kernel of sjis_blocks.hpp, written once over V, which loads a block (load: a V::Block;
// with V::kMaskedLoads, a block of fewer bytes without reading past them) and gives for it
// the masks of its lead bytes, of the bytes a one-byte character may be translated from the table
// alone (0x20-0x7E, 0xA1-0xDF), and of the bytes whose next byte is a trail byte (classify), and
// the mask of the bytes whose code with the next byte lies in one of the self-shown ranges of the
// byte's row (inRanges; only its lead bytes' bits count), and writes the output of a block's
// characters from the tables (glyphs, as glyphsOneByOne does). Included only after a target pragma,
// in a file called only where the processor runs that target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sjis_blocks.hpp"

namespace mokuji {
namespace {

// The output of the characters of a block that starts at p (p[i + 1] is read only after a lead
// byte at i), a character at a time from the tables:
// the lead bytes of its two-byte characters at leadAt, its one-byte characters at singleAt. Each
// glyph's three bytes are stored whatever its length. Returns where the output ends.
inline std::uint8_t* glyphsOneByOne(const std::uint8_t* p, std::uint64_t leadAt,
                                    std::uint64_t singleAt, const SjisBlockTables& t,
                                    std::uint8_t* o) {
  for (std::uint64_t m = leadAt | singleAt; m != 0; m &= m - 1) {
    const auto i = static_cast<unsigned>(__builtin_ctzll(m));
    const std::uint8_t b = p[i];
    const OutputGlyph& glyph =
        ((leadAt >> i) & 1u) != 0 ? t.pair[codeIndex(b, p[i + 1])] : t.single[b];
    std::memcpy(o, glyph.bytes, sizeof glyph.bytes);
    o += glyph.length;
  }
  return o;
}

// One block at p, of which the first `count` bytes (at most a block) are the text: p[0] to
// p[kSjisBlockBytes] may be read when `whole`, else (where V::kMaskedLoads) only the text. Returns
// false, having written nothing, when the block is left to the characters; else writes its output
// at o (for Shift-JIS out only when `copy`) and says how many bytes of the text it took: the block,
// and the trail byte after it when its last character runs on.
// Made part of translateBlocks: a call for every block cost as much as the block's bookkeeping.
template <class V>
[[gnu::always_inline]] inline bool translateBlock(const std::uint8_t* p, std::size_t count,
                                                  bool whole, const SjisBlockTables& t,
                                                  std::uint8_t*& o, std::size_t& took) {
  constexpr std::uint64_t kEven = 0x5555555555555555u;
  constexpr std::uint64_t kOdd = ~kEven;
  std::uint64_t lead;
  std::uint64_t single;
  std::uint64_t nextTrail;
  const typename V::Block block = V::load(p, count, whole);
  V::classify(block, lead, single, nextTrail);
  // The block starts a character, so a run of lead bytes pairs off from its first: a byte is a
  // trail byte where the lead bytes just before it started at the other parity. Adding a run's
  // start bit clears the run, so the runs that start at even positions are those it cleared.
  const std::uint64_t starts = lead & ~(lead << 1);
  const std::uint64_t evenRuns = lead & ~(lead + (starts & kEven));
  const std::uint64_t oddRuns = lead ^ evenRuns;
  const std::uint64_t trail = ((evenRuns << 1) & kOdd) | ((oddRuns << 1) & kEven);
  const std::uint64_t text =
      count >= kSjisBlockBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  const std::uint64_t leadAt = lead & ~trail & text;
  const std::uint64_t singleAt = ~lead & ~trail & text;
  if (((singleAt & ~single) | (leadAt & ~nextTrail)) != 0) return false;
  if (t.sameBytes) {
    std::uint64_t other = 0;
    // Most codes lie in their row's ranges; the others are looked up one by one.
    for (std::uint64_t m = leadAt & ~V::inRanges(block, *t.ranges); m != 0; m &= m - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(m));
      const std::size_t code = codeIndex(p[i], p[i + 1]);
      other |= ~(t.selfShown[code >> 6] >> (code & 63)) & 1u;
    }
    if (other != 0) return false;
  } else {
    o = V::glyphs(block, p, leadAt, singleAt, t, o);
  }
  // A lead byte at the last place of the text has its trail in it only in a whole block.
  const std::size_t last = (count < kSjisBlockBytes ? count : kSjisBlockBytes) - 1;
  took = last + 1 + ((leadAt >> last) & 1u);
  return true;
}

template <class V>
std::size_t translateBlocks(const std::uint8_t*& p, const std::uint8_t* end,
                            const SjisBlockTables& t, std::uint8_t* out) {
  std::uint8_t* o = out;
  const std::uint8_t* const run = p;  // Shift-JIS out: the bytes copied at the end
  std::size_t took = 0;
  while (end - p > static_cast<std::ptrdiff_t>(kSjisBlockBytes)) {
    if (!translateBlock<V>(p, kSjisBlockBytes, true, t, o, took)) break;
    p += took;
  }
  const auto left = static_cast<std::size_t>(end - p);
  if (left > 0 && left <= kSjisBlockBytes) {
    // The last bytes, as a block of their own: a lead byte at their end meets no trail byte (a
    // byte the masked loads leave zero, or a space in a padded copy) and leaves the block to the
    // characters, where it waits.
    if constexpr (V::kMaskedLoads) {
      if (translateBlock<V>(p, left, false, t, o, took)) p = end;
    } else {
      std::uint8_t padded[kSjisBlockBytes + 1];
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, p, left);
      if (translateBlock<V>(padded, left, true, t, o, took)) p = end;
    }
  }
  if (t.sameBytes) {
    std::memcpy(o, run, static_cast<std::size_t>(p - run));
    o += p - run;
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace
}  // namespace mokuji
