// The KeywordList: the keywords of the current search as typed, each with the mode it was matched
// in, for the record screen and the printed record. Matching uses the WorkingKeyword instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/match_marks.hpp"
#include "match/matcher.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

struct KeywordEntry {
  std::uint8_t count = 0;  // only this many bytes of text are ever shown or printed
  std::uint8_t text[kKeywordBytes] = {};
  MatchMode mode = MatchMode::Folded;
};

struct KeywordList {
  KeywordEntry slots[kMaxKeywords] = {};
  std::uint8_t filled = 0;

  void clear() { filled = 0; }
  bool full() const { return filled == kMaxKeywords; }
  void dropLast() {
    if (filled > 0) --filled;
  }
  // Copies the keyword line's count and text (as typed) into the next free slot.
  void add(const LineInput& keywordLine, MatchMode mode) {
    if (full()) return;
    KeywordEntry& slot = slots[filled++];
    slot.count = keywordLine.count <= kKeywordBytes ? keywordLine.count
                                                    : static_cast<std::uint8_t>(kKeywordBytes);
    std::memcpy(slot.text, keywordLine.text, kKeywordBytes);
    slot.mode = mode;
  }
};

// Gives the marker the list's keywords, each in its own mode (a keyword that prepares to nothing
// is left out, as the search left it out).
inline void setMarkerKeywords(const KeywordList& keywords, KeywordMarker& marker) {
  marker.clear();
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    const KeywordEntry& entry = keywords.slots[i];
    (void)marker.add(entry.text, entry.count, entry.mode);
  }
}

}  // namespace mokuji
