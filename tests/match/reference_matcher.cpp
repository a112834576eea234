// The reference matchers (see reference_matcher.hpp).
#include "match/reference_matcher.hpp"

#include <cstring>

#include "console/console.hpp"
#include "match/fold.hpp"

namespace mokuji::reference {
namespace {

// Whether the unit equals the |unit| bytes of K from k; a unit longer than what is left of K
// differs.
bool unitEquals(const FoldedUnit& unit, const std::uint8_t* keyword, std::size_t keywordLength,
                std::size_t k) {
  // The size test comes first so that memcmp never reads past the keyword. Callers keep k at or
  // below keywordLength, so the subtraction cannot wrap.
  if (unit.size > keywordLength - k) return false;
  return std::memcmp(unit.bytes, keyword + k, unit.size) == 0;
}

}  // namespace

bool matchFolded(const std::uint8_t* keyword, std::size_t keywordLength, const std::uint8_t* record,
                 std::size_t length) {
  const std::uint8_t* p = record;
  std::size_t r = length;
  for (;;) {
    if (r == 0) return false;
    const FoldResult first = foldUnit(p, r);
    p += first.sourceLength;
    r -= first.sourceLength;
    // p and r already stand past this character, so giving up here, or failing further on, resumes
    // at the next character start.
    if (!unitEquals(first.unit, keyword, keywordLength, 0)) continue;
    std::size_t k = first.unit.size;
    // The attempt runs on copies, so a failure leaves p and r where the next attempt begins.
    const std::uint8_t* q = p;
    std::size_t s = r;
    bool failed = false;
    // Success means the units have used up the keyword exactly. Nothing need follow the match, so
    // it may end at the record's last byte, unlike in matchExact.
    while (k < keywordLength) {
      if (s == 0) {
        failed = true;
        break;
      }
      const FoldResult next = foldUnit(q, s);
      if (!unitEquals(next.unit, keyword, keywordLength, k)) {
        failed = true;
        break;
      }
      k += next.unit.size;
      q += next.sourceLength;
      s -= next.sourceLength;
    }
    if (!failed) return true;
  }
}

bool matchExact(const std::uint8_t* keyword, std::size_t keywordLength, const std::uint8_t* record,
                std::size_t length) {
  const std::uint8_t* p = record;
  std::size_t r = length;
  for (;;) {
    if (r == 0) return false;
    // A lead byte with nothing after it counts as a character of one byte, which keeps r from
    // wrapping.
    const std::size_t c = isLeadByte(*p) && r >= 2 ? 2 : 1;
    const std::uint8_t* character = p;
    p += c;
    r -= c;
    if (c > keywordLength || std::memcmp(character, keyword, c) != 0) continue;
    const std::size_t m = keywordLength - c;
    // At least one byte must remain after the match, normally the CR. For keyword "AB", the record
    // "AB\r" leaves r = 2 against m = 1 and is compared; "AB" alone leaves r = 1 and is passed
    // over.
    if (r <= m) continue;
    if (std::memcmp(p, keyword + c, m) == 0) return true;
  }
}

bool matchRecord(MatchMode mode, const std::uint8_t* keyword, std::size_t keywordLength,
                 const std::uint8_t* record, std::size_t length) {
  return mode == MatchMode::Folded ? matchFolded(keyword, keywordLength, record, length)
                                   : matchExact(keyword, keywordLength, record, length);
}

const std::uint8_t* findMatchingRecord(MatchMode mode, const std::uint8_t* keyword,
                                       std::size_t keywordLength, const std::uint8_t* begin,
                                       const std::uint8_t* end) {
  const std::uint8_t* record = begin;
  for (const std::uint8_t* q = begin; q < end; ++q) {
    if (*q != kCR) continue;
    // The length takes in the CR at q, which matchExact needs after a match at the record's end.
    if (matchRecord(mode, keyword, keywordLength, record,
                    static_cast<std::size_t>(q + 1 - record))) {
      return record;
    }
    record = q + 1;
  }
  return nullptr;
}

}  // namespace mokuji::reference
