// The block kernel with AVX-512: a block is one register. As for the AVX2 file, everything it
// includes comes before the target pragma; sjisBlocks() hands it out only where the processor
// runs AVX-512BW, AVX-512VBMI (the byte permute that looks a row's ranges up) and AVX-512VBMI2
// (the byte compress that packs characters and glyphs).
#include "platform/sjis_blocks.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang attribute push(                                                    \
    __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi")
#endif

#include "platform/sjis_blocks_kernel.hpp"

namespace mokuji {
namespace {

struct Avx512Blocks {
  // A block's bytes and the bytes one on, loaded once for all that looks at them; the last bytes
  // of a text by masked loads, which read nothing past them and leave the lanes beyond zero.
  static constexpr bool kMaskedLoads = true;
  struct Block {
    __m512i x;
    __m512i next;
  };
  static Block load(const std::uint8_t* p, std::size_t count, bool whole) {
    if (whole) return Block{_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1)};
    const std::uint64_t text =
        count >= kSjisBlockBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return Block{_mm512_maskz_loadu_epi8(text, p), _mm512_maskz_loadu_epi8(text >> 1, p + 1)};
  }
  // The lanes of x in [low, high].
  static std::uint64_t within(__m512i x, std::uint8_t low, std::uint8_t high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(low))),
                                  _mm512_set1_epi8(static_cast<char>(high - low)));
  }
  static void classify(const Block& b, std::uint64_t& lead, std::uint64_t& single,
                       std::uint64_t& nextTrail) {
    const __m512i x = b.x;
    const __m512i next = b.next;
    lead = within(x, 0x80, 0x9F) | within(x, 0xE0, 0xFF);
    single = within(x, 0x20, 0x7E) | within(x, 0xA1, 0xDF);
    nextTrail = within(next, 0x40, 0x7E) | within(next, 0x80, 0xFC);
  }
  // The byte permute takes the row from the low six bits of each lead byte itself. (Its zeroing
  // form: GCC 12's plain one starts from an undefined register, which -Wmaybe-uninitialized
  // takes for a fault.)
  static __m512i permute(__m512i index, const std::uint8_t* table) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, _mm512_load_si512(table));
  }
  // The characters sixteen at a time: their first and second bytes packed together, a gather
  // of their glyphs (each a word: the length in its low byte, the bytes above), and the glyphs'
  // bytes packed in turn, stored with a mask that writes no byte past them. The gather reads
  // both tables from one base, the pairs' table, with the one-byte characters' table at its
  // distance from it (a byte offset, as the tables need not be aligned).
  [[gnu::always_inline]] static std::uint8_t* glyphs(const Block& b, const std::uint8_t* p,
                                                     std::uint64_t leadAt, std::uint64_t singleAt,
                                                     const SjisBlockTables& t, std::uint8_t* o) {
    static_assert(sizeof(OutputGlyph) == 4);
    const std::intptr_t distance =
        reinterpret_cast<std::intptr_t>(t.single) - reinterpret_cast<std::intptr_t>(t.pair);
    constexpr std::intptr_t kFar = std::intptr_t{1} << 30;
    if (distance <= -kFar || distance >= kFar) return glyphsOneByOne(p, leadAt, singleAt, t, o);
    const std::uint64_t starts = leadAt | singleAt;
    const auto count = static_cast<unsigned>(__builtin_popcountll(starts));
    __m512i first = _mm512_maskz_compress_epi8(starts, b.x);
    __m512i second = _mm512_maskz_compress_epi8(starts, b.next);
    // A character's first byte is a lead byte exactly where the character has two bytes.
    std::uint64_t pairs = within(first, 0x80, 0x9F) | within(first, 0xE0, 0xFF);
    const __m512i singleBase = _mm512_set1_epi32(static_cast<int>(distance));
    const __m512i lowSix = _mm512_set1_epi32(0x3F);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i zero = _mm512_setzero_si512();
    // The zeroing forms throughout, for the reason permute gives.
    constexpr auto kAll = static_cast<__mmask16>(0xFFFF);
    for (unsigned done = 0; done < count; done += 16) {
      const __m512i lead =
          _mm512_maskz_cvtepu8_epi32(kAll, _mm512_maskz_extracti32x4_epi32(0xF, first, 0));
      const __m512i trail =
          _mm512_maskz_cvtepu8_epi32(kAll, _mm512_maskz_extracti32x4_epi32(0xF, second, 0));
      // The byte offsets of codeIndex(lead, trail) and of the one-byte character.
      const __m512i pairAt =
          _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, _mm512_and_si512(lead, lowSix), 10),
                          _mm512_maskz_slli_epi32(kAll, trail, 2));
      const __m512i singleAt4 =
          _mm512_add_epi32(singleBase, _mm512_maskz_slli_epi32(kAll, lead, 2));
      const __m512i at =
          _mm512_mask_mov_epi32(singleAt4, static_cast<__mmask16>(pairs & 0xFFFF), pairAt);
      const unsigned left = count - done;
      const auto lanes = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
      const __m512i glyph = _mm512_mask_i32gather_epi32(zero, lanes, at, t.pair, 1);
      // The bytes each glyph keeps: ((1 << 8 * length) - 1) << 8, none in an empty lane.
      const __m512i length = _mm512_and_si512(glyph, _mm512_set1_epi32(0xFF));
      const __m512i keep = _mm512_maskz_slli_epi32(
          kAll,
          _mm512_sub_epi32(
              _mm512_maskz_sllv_epi32(kAll, one, _mm512_maskz_slli_epi32(kAll, length, 3)), one),
          8);
      const std::uint64_t kept = _mm512_movepi8_mask(keep);
      const auto written = static_cast<unsigned>(__builtin_popcountll(kept));
      _mm512_mask_storeu_epi8(o, (std::uint64_t{1} << written) - 1,
                              _mm512_maskz_compress_epi8(kept, glyph));
      o += written;
      first = _mm512_maskz_alignr_epi32(kAll, zero, first, 4);
      second = _mm512_maskz_alignr_epi32(kAll, zero, second, 4);
      pairs >>= 16;
    }
    return o;
  }
  static std::uint64_t inRanges(const Block& b, const SelfShownRanges& r) {
    const __m512i x = b.x;
    const __m512i next = b.next;
    std::uint64_t in = 0;
    for (int k = 0; k < 2; ++k) {
      const __m512i low = permute(x, r.low[k]);
      const __m512i span = permute(x, r.span[k]);
      in |= _mm512_cmple_epu8_mask(_mm512_sub_epi8(next, low), span);
    }
    return in;
  }
};

}  // namespace

std::size_t translateBlocksAvx512(const std::uint8_t*& p, const std::uint8_t* end,
                                  const SjisBlockTables& tables, std::uint8_t* out) {
  return translateBlocks<Avx512Blocks>(p, end, tables, out);
}

}  // namespace mokuji

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
