// The UTF-8 matcher: the plan of its candidate filter, tuned to the text, and the attempts.
//
// Every record character that can stand where the anchor stands in a match has a unit that begins
// K at the anchor; its forms are the UTF-8 characters with such a unit, found from the fold tables
// and the CP932 tables. The characters of a match before the anchor make up K's units before it,
// so the one attempt through an anchor starts where they, read backwards from it, have made them
// up; a character that is not such a unit ends the candidate.
#include "match/utf8_matcher.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "match/utf8_forms.hpp"
#include "text/sjis.hpp"

namespace mokuji {

namespace {

// How much of the first run a search sees is counted to choose the anchor.
constexpr std::size_t kTuningSample = 32768;
// Blocks one kernel call tests: at first, and at most.
constexpr std::size_t kFirstScanBlocks = 8;
constexpr std::size_t kMaxScanBlocks = 512;

// Whether a record character can start at K's offset `at`: at a unit of K, but not at a mark
// after a half-width katakana, which a record's two-byte unit may hold together with it.
bool isAnchorable(const std::uint8_t* k, std::size_t n, std::size_t at) {
  std::size_t i = 0;
  std::size_t previous = n;  // the start of the unit before i, if any
  while (i < at) {
    previous = i;
    i += k[i] == kEscape ? 4 : isLeadByte(k[i]) ? 2 : 1;
  }
  if (i != at || at >= n) return false;
  const bool mark = k[at] == 0xDE || k[at] == 0xDF;
  const bool afterKana = previous + 1 == at && k[previous] >= 0xA1 && k[previous] <= 0xDF;
  return !(mark && afterKana);
}

}  // namespace

bool Utf8Matcher::prepare(const std::uint8_t* utf8, std::size_t count, MatchMode mode) {
  mode_ = mode;
  length_ = prepareUtf8Keyword(utf8, count, mode, keyword_);
  tuned_ = false;
  if (length_ == 0) return false;
  planAt(plan_, 0);
  return true;
}

void Utf8Matcher::planAt(Plan& plan, std::size_t anchor) const {
  plan = Plan{};
  plan.anchor = anchor;
  Utf8CandidatePlan& c = plan.candidates;
  bool fits = true;
  bool nextFits = true;
  bool endsKeyword = false;
  forEachStart(keyword_, length_, anchor, mode_, [&](char32_t character, std::size_t size) {
    Form form{};
    form.length = static_cast<std::uint8_t>(encodeUtf8(character, form.bytes));
    for (std::size_t k = 0; k < form.length; ++k) {
      const unsigned shift = 8 * static_cast<unsigned>(4 - form.length + k);
      form.word |= static_cast<std::uint32_t>(form.bytes[k]) << shift;
      form.mask |= std::uint32_t{0xFF} << shift;
    }
    if (plan.formCount == kMaxForms) {
      fits = false;
      return;
    }
    plan.forms[plan.formCount++] = form;
    const std::uint8_t last = form.bytes[form.length - 1];
    bool known = false;
    for (std::size_t i = 0; i < c.anchorCount; ++i) known = known || c.last[i] == last;
    if (!known) {
      if (c.anchorCount == kUtf8AnchorEnds) {
        fits = false;
        return;
      }
      c.last[c.anchorCount++] = last;
    }
    // The character after this one in a match.
    if (anchor + size == length_) {
      endsKeyword = true;
      return;
    }
    forEachStart(keyword_, length_, anchor + size, mode_, [&](char32_t following, std::size_t) {
      std::uint8_t bytes[4];
      const std::size_t n = encodeUtf8(following, bytes);
      for (std::size_t j = 0; j < c.nextCount; ++j) {
        if (c.offset[j] == n && c.next[j] == bytes[n - 1]) return;
      }
      if (c.nextCount == kUtf8NextEnds) {
        nextFits = false;
        return;
      }
      c.offset[c.nextCount] = static_cast<std::uint8_t>(n);
      c.next[c.nextCount] = bytes[n - 1];
      ++c.nextCount;
    });
  });
  if (anchor == 0) {
    for (std::uint64_t& word : plan.before) word = ~std::uint64_t{0};
  } else {
    forEachEnd(keyword_, anchor, mode_, [&](char32_t character) {
      std::uint8_t bytes[4];
      const std::uint8_t last = bytes[encodeUtf8(character, bytes) - 1];
      plan.before[last / 64] |= std::uint64_t{1} << (last % 64);
    });
  }
  if (!fits) c.everyPosition = true;
  if (!nextFits || endsKeyword) c.nextCount = 0;
  utf8HashPlan(c);
  plan.kernel = selectUtf8Kernel(c, choice_);
}

std::size_t Utf8Matcher::countCandidates(const Plan& plan, const std::uint8_t* sample,
                                         std::size_t length) const {
  if (plan.candidates.everyPosition) return length;
  std::size_t candidates = 0;
  Utf8CandidateBlock found[kMaxScanBlocks];
  const std::uint8_t* p = sample;
  const std::uint8_t* const end = sample + length;
  for (;;) {
    std::size_t tested = 0;
    const std::size_t count =
        plan.kernel.scan(plan.candidates, p, end, kMaxScanBlocks, found, &tested);
    for (std::size_t i = 0; i < count; ++i) candidates += std::popcount(found[i].mask);
    p += tested;
    if (tested < kMaxScanBlocks * plan.kernel.width) break;
  }
  return candidates;
}

const std::uint8_t* Utf8Matcher::matchStartBefore(const std::uint8_t* begin,
                                                  const std::uint8_t* anchor) const {
  // The characters before the anchor make up K's units before it, each unit a character's: from
  // the last one back, each character's unit must end where the one after it begins. A character
  // that ends at x is the one well-formed sequence that does (no two do).
  const std::uint8_t* x = anchor;
  std::size_t left = plan_.anchor;
  while (left > 0) {
    DecodedCharacter c;
    for (std::size_t n = 1; n <= 4 && !c.valid; ++n) {
      if (static_cast<std::size_t>(x - begin) < n) break;
      c = decodeUtf8(x - n, x);
      c.valid = c.valid && c.length == n;
    }
    if (!c.valid) return nullptr;
    const Utf8Unit unit = unitOf(c, mode_);
    if (unit.size == 0 || unit.size > left ||
        std::memcmp(keyword_ + left - unit.size, unit.bytes, unit.size) != 0) {
      return nullptr;
    }
    left -= unit.size;
    x -= c.length;
  }
  return x;
}

void Utf8Matcher::tune(const std::uint8_t* sample, std::size_t length) const {
  tuned_ = true;
  // The kernel's work on every lane grows with the bytes it compares (about a hundredth of a
  // cycle each, 32 lanes at a time), a candidate's with the characters before the anchor.
  auto cost = [&](const Plan& plan) {
    const Utf8CandidatePlan& c = plan.candidates;
    const double compares = c.everyPosition ? 100.0 : c.anchorCount + 2.0 * c.nextCount + 2.0;
    const double perCandidate = 100.0 + 10.0 * static_cast<double>(plan.anchor);
    return 0.012 * compares * static_cast<double>(length) +
           perCandidate * static_cast<double>(countCandidates(plan, sample, length));
  };
  Plan trial;
  double best = cost(plan_);
  for (std::size_t at = 1; at < length_; ++at) {
    if (!isAnchorable(keyword_, length_, at)) continue;
    planAt(trial, at);
    const double c = cost(trial);
    if (c < best) {
      best = c;
      plan_ = trial;
    }
  }
}

const std::uint8_t* Utf8Matcher::findFirstMatch(const std::uint8_t* begin,
                                                const std::uint8_t* end) const {
  const Plan& plan = plan_;
  // The lane e of a candidate: where an anchor form ends, the one attempt through it.
  auto atCandidate = [&](const std::uint8_t* e) -> const std::uint8_t* {
    const std::uint8_t* start = nullptr;
    if (e - begin >= 3) {
      // At most one form ends at e (a well-formed character is the one that ends where it ends),
      // and its bytes are those of the word.
      std::uint32_t word;
      std::memcpy(&word, e - 3, 4);
      word = std::endian::native == std::endian::little ? word : __builtin_bswap32(word);
      for (std::size_t i = 0; i < plan.formCount && start == nullptr; ++i) {
        const Form& form = plan.forms[i];
        if ((word & form.mask) == form.word) start = e + 1 - form.length;
      }
    } else {
      for (std::size_t i = 0; i < plan.formCount && start == nullptr; ++i) {
        const Form& form = plan.forms[i];
        if (static_cast<std::size_t>(e - begin) + 1 < form.length) continue;
        const std::uint8_t* s = e + 1 - form.length;
        if (std::memcmp(s, form.bytes, form.length) == 0) start = s;
      }
    }
    if (start == nullptr) return nullptr;
    if (plan.anchor > 0) {
      if (start == begin) return nullptr;
      const std::uint8_t last = start[-1];
      if ((plan.before[last / 64] >> (last % 64) & 1) == 0) return nullptr;
    }
    const std::uint8_t* x = matchStartBefore(begin, start);
    if (x == nullptr) return nullptr;
    return utf8MatchedLength(keyword_, length_, mode_, x, end) != 0 ? x : nullptr;
  };

  if (begin == end) return nullptr;
  if (plan.candidates.everyPosition) {
    for (const std::uint8_t* x = begin; x < end; ++x) {
      if (utf8MatchedLength(keyword_, length_, mode_, x, end) != 0) return x;
    }
    return nullptr;
  }
  Utf8CandidateBlock found[kMaxScanBlocks];
  std::size_t blocks = kFirstScanBlocks;
  const std::uint8_t* p = begin;
  for (;;) {
    std::size_t tested = 0;
    const std::size_t count = plan.kernel.scan(plan.candidates, p, end, blocks, found, &tested);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint64_t mask = found[i].mask; mask != 0; mask &= mask - 1) {
        const std::uint8_t* e = p + found[i].offset + std::countr_zero(mask);
        if (const std::uint8_t* m = atCandidate(e)) return m;
      }
    }
    p += tested;
    if (tested < blocks * plan.kernel.width) break;
    blocks = std::min(2 * blocks, kMaxScanBlocks);
  }
  for (; p < end; ++p) {
    if (!utf8CandidateAt(plan.candidates, p, end)) continue;
    if (const std::uint8_t* m = atCandidate(p)) return m;
  }
  return nullptr;
}

bool Utf8Matcher::matchRecord(const std::uint8_t* record, std::size_t length) const {
  if (length_ == 0 || length == 0) return false;
  return findFirstMatch(record, record + length) != nullptr;
}

const std::uint8_t* Utf8Matcher::findMatchingRecord(const std::uint8_t* begin,
                                                    const std::uint8_t* end,
                                                    std::uint8_t lineEnd) const {
  // Bytes after the last line end belong to no record.
  const void* last = memrchr(begin, lineEnd, static_cast<std::size_t>(end - begin));
  if (last == nullptr || length_ == 0) return nullptr;
  end = static_cast<const std::uint8_t*>(last) + 1;
  if (!tuned_)
    tune(begin, std::min<std::size_t>(static_cast<std::size_t>(end - begin), kTuningSample));
  const std::uint8_t* match = findFirstMatch(begin, end);
  if (match == nullptr) return nullptr;
  const void* before = memrchr(begin, lineEnd, static_cast<std::size_t>(match - begin));
  return before == nullptr ? begin : static_cast<const std::uint8_t*>(before) + 1;
}

}  // namespace mokuji
