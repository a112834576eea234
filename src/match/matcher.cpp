// Keyword preparation and the matchers.
//
// A position is tested only where the candidate filter names it, and there by the attempt rules
// in full; the filter never leaves out a position where an attempt succeeds, so the first success
// found is the first there is. Whether a position starts a character is settled only at
// candidates, by counting the lead bytes before it: a byte that is no lead byte always ends a
// character (as a one-byte character or as a trail byte), and the lead bytes after it pair off.
#include "match/matcher.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "match/fold.hpp"

namespace mokuji {
namespace {

// Whether x starts a character, given that known (at or before x) does.
inline bool isCharacterStart(const std::uint8_t* known, const std::uint8_t* x) {
  const std::uint8_t* q = x;
  while (q > known && isLeadByte(q[-1])) --q;
  return ((x - q) & 1) == 0;
}

inline std::size_t characterLength(const std::uint8_t* p, const std::uint8_t* end) {
  return isLeadByte(*p) && end - p >= 2 ? 2 : 1;
}

// How much of the first run a search sees is counted to tune its plan.
constexpr std::size_t kTuningSample = 32768;

}  // namespace

std::size_t prepareWorkingKeyword(std::uint8_t* text, std::size_t typed, MatchMode mode) {
  std::size_t read = 0;
  std::size_t write = 0;  // never past read: no unit is longer than its character
  while (read < typed && text[read] != kCR) {
    const std::size_t length = isLeadByte(text[read]) ? 2 : 1;
    // A lead byte with no trail byte before the end is dropped. Line entry never leaves one
    // (it refuses half a character before Enter), so only a direct caller meets this; a keyword
    // that was nothing else is then empty and asked for again.
    if (read + length > typed || (length == 2 && text[read + 1] == kCR)) break;
    if (mode == MatchMode::Folded) {
      const PackedFold fold = foldPacked(text + read, length);
      if (isTwoByteUnit(fold.unit)) {
        text[write++] = static_cast<std::uint8_t>(fold.unit >> 8);
        text[write++] = static_cast<std::uint8_t>(fold.unit & 0xFF);
      } else {
        text[write++] = static_cast<std::uint8_t>(fold.unit);
      }
    } else {
      write += length;  // the typed bytes stay where they are
    }
    read += length;
  }
  return write;
}

bool Matcher::prepareKeyword(LineInput& keywordLine, MatchMode mode) {
  mode_ = mode;
  keyword_ = keywordLine.text;
  keywordLength_ = 0;
  // The forms met are those of the keyword before.
  for (SeenForm& form : seen_) form.length = 0;
  // The typed bytes, as many as the count says and the text holds before its CR. Line entry puts
  // no CR among them; one that is there anyway ends the keyword.
  const std::size_t typed = std::min<std::size_t>(keywordLine.count, sizeof keywordLine.text - 1);
  const std::size_t write = prepareWorkingKeyword(keywordLine.text, typed, mode);
  if (write == 0) return false;
  keywordLine.text[write] = kCR;
  keywordLine.count = static_cast<std::uint8_t>(write);
  keywordLength_ = write;

  if (mode == MatchMode::Exact) {
    planExact(plan_, keyword_, keywordLength_, nullptr, 0);
  } else {
    planFolded(plan_, keyword_, keywordLength_, nullptr, 0);
  }
  kernel_ = selectKernel(plan_, choice_);
  planTuned_ = false;
  return true;
}

void Matcher::useKernels(KernelChoice choice) {
  choice_ = choice;
  if (keywordLength_ != 0) kernel_ = selectKernel(plan_, choice_);
}

bool Matcher::attemptAt(const std::uint8_t* p, const std::uint8_t* end) const {
  if (mode_ == MatchMode::Exact) return matchedLength(keyword_, keywordLength_, mode_, p, end) != 0;
  const auto left = static_cast<std::size_t>(end - p);
  SeenForm* const form = left >= kSeenFrom ? &seen_[seenPlace(p)] : nullptr;
  if (form != nullptr && form->length != 0 && form->length <= left && form->bytes[0] == p[0] &&
      std::memcmp(p, form->bytes, form->length) == 0) {
    return true;
  }
  const std::size_t length = matchedLength(keyword_, keywordLength_, mode_, p, end);
  if (length == 0) return false;
  if (form != nullptr && length >= kSeenFrom && length < left && length <= kSeenBytes) {
    form->length = static_cast<std::uint8_t>(length);
    std::memcpy(form->bytes, p, length);
  }
  return true;
}

const std::uint8_t* Matcher::findFirstMatch(const std::uint8_t* begin,
                                            const std::uint8_t* end) const {
  const std::size_t reachBack = 2 * std::size_t{plan_.anchor};
  // Character starts at or before every position still to be settled: known for candidates,
  // tried for the first position an attempt is made from.
  const std::uint8_t* known = begin;
  const std::uint8_t* tried = begin;
  // One block of candidates a call: the kernel comes back at the first, so no byte after a hit
  // is tested before it is wanted, and the next call goes on from there.
  const std::uint8_t* p = begin;
  for (;;) {
    CandidateBlock found;
    std::size_t tested = 0;
    const std::size_t count = kernel_.scan(plan_, p, end, &found, 1, &tested);
    if (count != 0) {
      for (std::uint64_t mask = found.mask; mask != 0; mask &= mask - 1) {
        const std::uint8_t* y = p + found.offset + std::countr_zero(mask);
        const std::uint8_t* const knownBefore = known;  // at or before y - 1
        const bool start = isCharacterStart(known, y);
        known = start ? y : y - 1;  // a position that starts no character follows a lead byte
        if (!start) continue;
        if (reachBack == 0) {
          if (attemptAt(y, end)) return y;
          continue;
        }
        const auto before = static_cast<std::size_t>(y - begin);
        if (before < plan_.anchor) continue;
        if (plan_.anchor == 1) {
          // K's first unit is one byte, and the anchor is no mark, so a match through the anchor
          // at y has one character before it, folding to that unit (no two-byte unit begins with
          // a byte that is no lead byte unless a mark ends it): the attempt is made at the start
          // of the character just before y. A lead byte at y - 1 would make a character that
          // holds y, so that character is two bytes from y - 2; a byte that is none starts a
          // character itself or ends one from y - 2.
          const std::uint8_t* x =
              !isLeadByte(y[-1]) && isCharacterStart(knownBefore, y - 1) ? y - 1 : y - 2;
          tried = x;
          if (attemptAt(x, end)) return x;
          continue;
        }
        // An attempt through the anchor at y starts between y - 2 * anchor and y - anchor.
        const std::uint8_t* x = before > reachBack ? y - reachBack : begin;
        if (x < tried) x = tried;
        if (!isCharacterStart(tried, x)) ++x;
        tried = x;
        for (const std::uint8_t* last = y - plan_.anchor; x <= last; x += characterLength(x, end)) {
          if (attemptAt(x, end)) return x;
        }
      }
    }
    p += tested;
    if (count == 0) break;
  }
  // The positions too near the end for the kernel, and the attempts whose anchor would lie
  // there: every character start from there on.
  const std::uint8_t* x = static_cast<std::size_t>(p - begin) > reachBack ? p - reachBack : begin;
  const std::uint8_t* sync = reachBack == 0 ? known : tried;
  if (x < sync) x = sync;
  if (x < end && !isCharacterStart(sync, x)) ++x;
  for (; x < end; x += characterLength(x, end)) {
    if (attemptAt(x, end)) return x;
  }
  return nullptr;
}

bool Matcher::matchRecord(const std::uint8_t* record, std::size_t length) const {
  if (keywordLength_ == 0 || length == 0) return false;
  return findFirstMatch(record, record + length) != nullptr;
}

const std::uint8_t* Matcher::findMatchingRecord(const std::uint8_t* begin,
                                                const std::uint8_t* end) const {
  // Bytes after the last CR belong to no record.
  if (end > begin && end[-1] != kCR) {
    const void* cr = memrchr(begin, kCR, static_cast<std::size_t>(end - begin));
    end = cr != nullptr ? static_cast<const std::uint8_t*>(cr) + 1 : begin;
  }
  if (keywordLength_ == 0 || end == begin) return nullptr;

  if (!planTuned_) {
    // Planned aside and taken whole: a read of the sample that is cut off (a mapped file that
    // shrinks, FileReader::readMapped) leaves the plan as it was.
    const std::size_t sampleLength = std::min<std::size_t>(end - begin, kTuningSample);
    CandidatePlan tuned;
    if (mode_ == MatchMode::Exact) {
      planExact(tuned, keyword_, keywordLength_, begin, sampleLength);
    } else {
      planFolded(tuned, keyword_, keywordLength_, begin, sampleLength);
    }
    plan_ = tuned;
    kernel_ = selectKernel(plan_, choice_);
    planTuned_ = true;
  }

  // Every record ends in CR, and no byte of K is CR, so a match found in the whole run lies
  // inside one record and needs nothing of the run beyond it; CR is no lead byte, so the
  // character starts of the run are those of its records.
  const std::uint8_t* match = findFirstMatch(begin, end);
  if (match == nullptr) return nullptr;
  const void* cr = memrchr(begin, kCR, static_cast<std::size_t>(match - begin));
  return cr != nullptr ? static_cast<const std::uint8_t*>(cr) + 1 : begin;
}

}  // namespace mokuji
