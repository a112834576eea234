// The KeywordList: the keywords of the current search as typed, each with the mode it was matched
// in, for the record screen and the printed record. Matching uses the parsed query instead. A
// keyword is kept in Shift-JIS and in UTF-8 (query.hpp); what is shown of it is the form in the
// encoding of the index file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/matcher.hpp"
#include "search/query.hpp"
#include "text/index_text.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

struct KeywordEntry {
  // The dialogue's keyword line holds kKeywordBytes; a batch keyword as typed may hold its NOT
  // mark, its field name and its bars besides the text (`筆者:林` for --author=林).
  static constexpr std::size_t kCapacity = kMaxKeywordInput;

  // Only this many bytes of text are ever shown or printed. The keyword line counts them as the
  // keyword's width in either encoding (the twin's bytes, which are its columns).
  std::uint8_t count = 0;
  std::uint8_t text[kCapacity] = {};
  MatchMode mode = MatchMode::Folded;
  // The UTF-8 form, when one was made; and whether `text` is the keyword itself (it is not when
  // the keyword holds a character Shift-JIS cannot hold, which `text` holds as the geta mark).
  std::uint8_t utf8Count = 0;
  std::uint8_t utf8[kMaxKeywordUtf8Input] = {};
  bool inShiftJis = true;

  // The keyword in the encoding of the text.
  const std::uint8_t* bytesFor(const IndexText& indexText, std::size_t& length) const {
    if (indexText.encoding() == IndexEncoding::Utf8 && utf8Count > 0) {
      length = utf8Count;
      return utf8;
    }
    length = count;
    return text;
  }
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
        mode, nullptr, 0, true);
  }
  // The parsed keyword as it was typed, marks and field name included, in both forms.
  void add(const QueryKeyword& keyword) {
    add(keyword.typed, keyword.typedLength, keyword.mode, keyword.utf8, keyword.utf8Length,
        keyword.inShiftJis);
  }

 private:
  void add(const std::uint8_t* typed, std::size_t count, MatchMode mode, const std::uint8_t* utf8,
           std::size_t utf8Count, bool inShiftJis) {
    if (full()) return;
    KeywordEntry& slot = slots[filled++];
    slot.count = static_cast<std::uint8_t>(
        count <= KeywordEntry::kCapacity ? count : KeywordEntry::kCapacity);
    std::memcpy(slot.text, typed, slot.count);
    slot.mode = mode;
    slot.utf8Count = static_cast<std::uint8_t>(utf8Count <= kMaxKeywordUtf8Input ? utf8Count : 0);
    if (slot.utf8Count > 0) std::memcpy(slot.utf8, utf8, slot.utf8Count);
    slot.inShiftJis = inShiftJis;
  }
};

}  // namespace mokuji
