// The KeywordList: the keywords of the current search as typed, each with the mode it was matched
// in, for the record screen and the printed record. Matching uses the parsed query instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/matcher.hpp"
#include "search/query.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

struct KeywordEntry {
  // The dialogue's keyword line holds kKeywordBytes; a batch keyword as typed may hold its NOT
  // mark, its field name and its bars besides the text (`筆者:林` for --author=林).
  static constexpr std::size_t kCapacity = kMaxKeywordInput;

  std::uint8_t count = 0;  // only this many bytes of text are ever shown or printed
  std::uint8_t text[kCapacity] = {};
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
    add(keywordLine.text, keywordLine.count <= kKeywordBytes ? keywordLine.count : kKeywordBytes,
        mode);
  }
  // The parsed keyword as it was typed, marks and field name included.
  void add(const QueryKeyword& keyword) { add(keyword.typed, keyword.typedLength, keyword.mode); }

 private:
  void add(const std::uint8_t* typed, std::size_t count, MatchMode mode) {
    if (full()) return;
    KeywordEntry& slot = slots[filled++];
    slot.count = static_cast<std::uint8_t>(
        count <= KeywordEntry::kCapacity ? count : KeywordEntry::kCapacity);
    std::memcpy(slot.text, typed, slot.count);
    slot.mode = mode;
  }
};

}  // namespace mokuji
