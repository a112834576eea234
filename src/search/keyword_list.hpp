// The KeywordList: the keywords of the current search as typed, each with the mode it was matched
// in, for the record screen and the printed record. Matching uses the WorkingKeyword instead. A
// keyword is kept in Shift-JIS and, for a file that may be UTF-8, in UTF-8 too; what is shown of
// it is the form in the file's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/match_marks.hpp"
#include "match/matcher.hpp"
#include "text/index_text.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

struct KeywordEntry {
  // Only this many bytes of text are ever shown or printed. The keyword line counts them as the
  // keyword's width in either encoding (the twin's bytes, which are its columns).
  std::uint8_t count = 0;
  std::uint8_t text[kKeywordBytes] = {};
  MatchMode mode = MatchMode::Folded;
  // The UTF-8 form, when one was made; and whether `text` is the keyword itself (it is not when
  // the keyword holds a character Shift-JIS cannot hold: it then finds nothing in Shift-JIS).
  std::uint8_t utf8Count = 0;
  std::uint8_t utf8[kKeywordUtf8Bytes] = {};
  bool inShiftJis = true;

  // The keyword in the encoding of the text.
  const std::uint8_t* bytesFor(const IndexText& indexText, std::size_t& length) const {
    if (indexText.encoding() == IndexEncoding::Utf8 && utf8Count > 0) {
      length = utf8Count;
      return utf8;
    }
    length = count <= kKeywordBytes ? count : kKeywordBytes;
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
  // Copies the keyword line's count and text (as typed) into the next free slot, with the UTF-8
  // form when there is one (`inShiftJis`: the line's text is the keyword itself).
  void add(const LineInput& keywordLine, MatchMode mode, const std::uint8_t* utf8 = nullptr,
           std::size_t utf8Count = 0, bool inShiftJis = true) {
    if (full()) return;
    KeywordEntry& slot = slots[filled++];
    slot.count = keywordLine.count <= kKeywordBytes ? keywordLine.count
                                                    : static_cast<std::uint8_t>(kKeywordBytes);
    std::memcpy(slot.text, keywordLine.text, kKeywordBytes);
    slot.mode = mode;
    slot.utf8Count = static_cast<std::uint8_t>(utf8Count <= kKeywordUtf8Bytes ? utf8Count : 0);
    if (slot.utf8Count > 0) std::memcpy(slot.utf8, utf8, slot.utf8Count);
    slot.inShiftJis = inShiftJis;
  }
};

// Gives the marker the list's keywords in the encoding of the marker's text, each in its own mode
// (a keyword that prepares to nothing is left out, as the search left it out).
inline void setMarkerKeywords(const KeywordList& keywords, KeywordMarker& marker) {
  marker.clear();
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    const KeywordEntry& entry = keywords.slots[i];
    std::size_t length = 0;
    const std::uint8_t* bytes = entry.bytesFor(marker.text(), length);
    if (marker.text().encoding() == IndexEncoding::ShiftJis && !entry.inShiftJis) continue;
    (void)marker.add(bytes, length, entry.mode);
  }
}

}  // namespace mokuji
