// Marking the matches of a search's alternatives in one record, at every character start.
#include "match/match_marks.hpp"

#include <algorithm>

#include "match/field_number.hpp"
#include "match/span_match.hpp"

namespace mokuji {

// Finds which bytes of a record the stored alternatives cover and reads those bytes back as runs.
// Adding prepares text in the encoding set at that moment, and marking compares under the encoding
// set then, so the text rules must be chosen before the first alternative goes in. Marking clears
// the old bits, tries unconfined text over the record, then, given field spans, adds the confined
// text and number ranges. Both passes only set bits, so their order cannot unmark a byte.
MatchMarks::Run MatchMarks::nextRun(std::size_t from, std::size_t limit) const {
  limit = std::min(limit, kMaxMarkedRecord);
  std::size_t begin = from;
  while (begin < limit && !bits_[begin]) ++begin;
  // If no set bit was found, or `from` is already at or past the limit, both ends stay equal. With
  // bits 3 to 5 set, starting from 4 gives [4, 6).
  std::size_t end = begin;
  while (end < limit && bits_[end]) ++end;
  return Run{begin, end};
}

bool KeywordMarker::add(const std::uint8_t* typed, std::size_t count, MatchMode mode,
                        std::size_t field) {
  if (count_ == kCapacity || field > kAnywhere) return false;
  Alternative& slot = alternatives_[count_];
  if (text_->encoding() == IndexEncoding::Utf8) {
    slot.length = static_cast<std::uint8_t>(
        prepareUtf8Keyword(typed, std::min(count, kKeywordUtf8Bytes), mode, slot.bytes));
  } else {
    const std::size_t n = std::min(count, kKeywordBytes);
    std::copy(typed, typed + n, slot.bytes);
    slot.length = static_cast<std::uint8_t>(prepareWorkingKeyword(slot.bytes, n, mode));
  }
  slot.mode = mode;
  slot.field = static_cast<std::uint8_t>(field);
  // The slot has been written but not counted, so the next successful add reuses it.
  if (slot.length == 0) return false;
  ++count_;
  return true;
}

bool KeywordMarker::addNumber(std::size_t field, std::uint64_t low, std::uint64_t high) {
  // Unlike text, a number range needs a real field, so kAnywhere is refused too.
  if (count_ == kCapacity || field >= kAnywhere) return false;
  Alternative& slot = alternatives_[count_++];
  // Zero length is what tells mark this is a range; add never keeps text of that length.
  slot.length = 0;
  slot.field = static_cast<std::uint8_t>(field);
  slot.low = low;
  slot.high = high;
  return true;
}

void KeywordMarker::markAnywhere(const std::uint8_t* record, std::size_t length,
                                 MatchMarks& marks) const {
  const std::uint8_t* const end = record + length;
  const bool utf8 = text_->encoding() == IndexEncoding::Utf8;
  for (const std::uint8_t* p = record; p < end;) {
    for (std::size_t i = 0; i < count_; ++i) {
      const Alternative& a = alternatives_[i];
      if (a.field != kAnywhere) continue;
      const std::size_t covered = utf8 ? utf8MatchedLength(a.bytes, a.length, a.mode, p, end)
                                       : matchedLength(a.bytes, a.length, a.mode, p, end);
      const auto at = static_cast<std::size_t>(p - record);
      for (std::size_t j = 0; j < covered; ++j) marks.bits_.set(at + j);
    }
    // Advances one character, not past the match, so overlaps are found: "aa" in "aaa" matches at
    // 0 and 1 and marks all three bytes.
    p += text_->characterLength(p, end);
  }
}

void KeywordMarker::mark(const std::uint8_t* record, std::size_t length, MatchMarks& marks) const {
  // Comes before the empty check so that marks from an earlier record never survive.
  marks.bits_.reset();
  if (count_ == 0) return;
  markAnywhere(record, std::min(length, kMaxMarkedRecord), marks);
}

void KeywordMarker::mark(const std::uint8_t* record, std::size_t length, const MarkFields& fields,
                         MatchMarks& marks) const {
  // Must run first, because it resets the bits that the loop below adds to.
  mark(record, length, marks);
  length = std::min(length, kMaxMarkedRecord);
  for (std::size_t i = 0; i < count_; ++i) {
    const Alternative& a = alternatives_[i];
    if (a.field == kAnywhere || a.field >= fields.count) continue;
    const MarkFields::Span span = fields.spans[a.field];
    // A field that runs past what is looked at is not marked, rather than marked as if it ended
    // there.
    if (span.begin > span.end || span.end > length) continue;
    const std::uint8_t* const begin = record + span.begin;
    const std::uint8_t* const end = record + span.end;
    const bool utf8 = text_->encoding() == IndexEncoding::Utf8;
    if (a.length == 0) {
      const FieldNumber number = readIndexFieldNumber(utf8, begin, end, kCR);
      // The number must take up the field to its very end; both bounds are inclusive.
      if (number.valid && number.stop == end && number.value >= a.low && number.value <= a.high) {
        for (std::size_t j = number.digitsBegin; j < number.digitsEnd; ++j) {
          // Digit positions count from the field's start: digits [2, 5) in a field at 10 mark
          // bytes 12 to 14.
          marks.bits_.set(span.begin + j);
        }
      }
      continue;
    }
    for (const std::uint8_t* p = begin; p < end; p += text_->characterLength(p, end)) {
      const std::size_t covered = utf8 ? utf8MatchedLengthBefore(a.bytes, a.length, a.mode, p, end)
                                       : matchedLengthBefore(a.bytes, a.length, a.mode, p, end);
      const auto at = static_cast<std::size_t>(p - record);
      for (std::size_t j = 0; j < covered; ++j) marks.bits_.set(at + j);
    }
  }
}

}  // namespace mokuji
