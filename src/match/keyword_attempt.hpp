// The rules of one keyword shared by the search and the marking of matches: how a typed keyword
// becomes the WorkingKeyword, and whether (and over how many bytes of the text) it matches at one
// character start, in either mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/fold.hpp"
#include "text/sjis.hpp"

namespace mokuji {

enum class MatchMode : std::uint8_t { Folded, Exact };

// Rewrites the first `typed` bytes of `text` in place into the WorkingKeyword's bytes (folded
// units, or the typed bytes as they are) and returns its length; 0 when nothing is left to match.
// The keyword ends at a CR among the bytes; a last lead byte without its trail byte is dropped.
// Never writes past the bytes it read: no unit is longer than its character.
std::size_t prepareWorkingKeyword(std::uint8_t* text, std::size_t typed, MatchMode mode);

// How many bytes of the text from p (a character start) a match of the WorkingKeyword k (n > 0
// bytes) covers, or 0 when there is none. An exact match needs a byte after it within the text
// (the record's CR); a folded match covers whole characters of the text, however many bytes its
// units take. Reads nothing at or after `end`.
inline std::size_t matchedLength(const std::uint8_t* k, std::size_t n, MatchMode mode,
                                 const std::uint8_t* p, const std::uint8_t* end) {
  if (mode == MatchMode::Exact) {
    // Comparing bytes alone is the rule: a one-byte K never begins with a lead byte, so a
    // two-byte character never equals it.
    if (static_cast<std::size_t>(end - p) <= n) return 0;
    return p[0] == k[0] && std::memcmp(p, k, n) == 0 ? n : 0;
  }
  const std::uint8_t* const start = p;
  std::size_t used = 0;
  while (p < end) {
    const PackedFold fold = foldPacked(p, static_cast<std::size_t>(end - p));
    if (isTwoByteUnit(fold.unit)) {
      if (n - used < 2 || k[used] != (fold.unit >> 8) || k[used + 1] != (fold.unit & 0xFF)) {
        return 0;
      }
      used += 2;
    } else {
      if (k[used] != fold.unit) return 0;
      used += 1;
    }
    p += fold.sourceLength;
    if (used == n) return static_cast<std::size_t>(p - start);
  }
  return 0;
}

}  // namespace mokuji
