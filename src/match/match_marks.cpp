// Marking the matches of a few keywords in one record, at every character start.
#include "match/match_marks.hpp"

#include <algorithm>

namespace mokuji {

MatchMarks::Run MatchMarks::nextRun(std::size_t from, std::size_t limit) const {
  limit = std::min(limit, kMaxMarkedRecord);
  std::size_t begin = from;
  while (begin < limit && !bits_[begin]) ++begin;
  std::size_t end = begin;
  while (end < limit && bits_[end]) ++end;
  return Run{begin, end};
}

bool KeywordMarker::add(const std::uint8_t* typed, std::size_t count, MatchMode mode) {
  if (count_ == kCapacity) return false;
  Prepared& slot = keywords_[count_];
  if (text_->encoding() == IndexEncoding::Utf8) {
    slot.length = prepareUtf8Keyword(typed, std::min(count, kKeywordUtf8Bytes), mode, slot.bytes);
  } else {
    const std::size_t n = std::min(count, kKeywordBytes);
    std::copy(typed, typed + n, slot.bytes);
    slot.length = prepareWorkingKeyword(slot.bytes, n, mode);
  }
  slot.mode = mode;
  if (slot.length == 0) return false;
  ++count_;
  return true;
}

void KeywordMarker::mark(const std::uint8_t* record, std::size_t length, MatchMarks& marks) const {
  marks.bits_.reset();
  if (count_ == 0) return;
  length = std::min(length, kMaxMarkedRecord);
  const std::uint8_t* const end = record + length;
  const bool utf8 = text_->encoding() == IndexEncoding::Utf8;
  for (const std::uint8_t* p = record; p < end;) {
    for (std::size_t i = 0; i < count_; ++i) {
      const Prepared& keyword = keywords_[i];
      const std::size_t covered =
          utf8 ? utf8MatchedLength(keyword.bytes, keyword.length, keyword.mode, p, end)
               : matchedLength(keyword.bytes, keyword.length, keyword.mode, p, end);
      const auto at = static_cast<std::size_t>(p - record);
      for (std::size_t j = 0; j < covered; ++j) marks.bits_.set(at + j);
    }
    p += text_->characterLength(p, end);
  }
}

}  // namespace mokuji
