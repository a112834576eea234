// Which bytes of a record the matches of a search's keywords cover, so that whatever shows the
// record can mark them: the record screen's reverse video, a batch search's coloured lines.
//
// The marker holds alternatives: the text of a keyword (or of one of its alternatives) to be found
// anywhere in the record or only inside one field, or a number range that marks a field's digits
// when the field's number lies in it. Text matches where the search would find it, by its own
// mode, but at every character start rather than only the first: every place is marked. A match
// covers whole characters of the record's own bytes (a folded match may cover more or fewer bytes
// than the keyword has), so a mark never splits a character. Overlapping and touching matches make
// one run of marked bytes. All storage is fixed; nothing is allocated.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "match/keyword_attempt.hpp"
#include "match/utf8_keyword.hpp"
#include "text/index_text.hpp"
#include "text/limits.hpp"

namespace mokuji {

// The longest record that can be marked, in bytes: all that a window holds.
inline constexpr std::size_t kMaxMarkedRecord = kWindowCapacity;

// One bit for each byte of a record: set where a match covers the byte.
class MatchMarks {
 public:
  // A run of marked bytes, [begin, end); empty (begin == end) when there is none.
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  bool marked(std::size_t i) const { return i < kMaxMarkedRecord && bits_[i]; }
  bool any() const { return bits_.any(); }
  // The first run that starts at or after `from` and before `limit`, cut at `limit`.
  Run nextRun(std::size_t from, std::size_t limit) const;

 private:
  friend class KeywordMarker;
  std::bitset<kMaxMarkedRecord> bits_;
};

// Where the fields of the record being marked lie, as positions in its bytes: field i is
// [spans[i].begin, spans[i].end) for i < count. Whoever splits records fills it.
struct MarkFields {
  static constexpr std::size_t kCapacity = 9;
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  Span spans[kCapacity];
  std::size_t count = 0;
};

class KeywordMarker {
 public:
  // Every alternative holds at least one byte of its keyword's text, and a keyword's text has at
  // most kKeywordBytes: a search never has more alternatives than this.
  static constexpr std::size_t kCapacity = kMaxKeywords * kKeywordBytes;
  // The field of an alternative found anywhere in the record.
  static constexpr std::size_t kAnywhere = MarkFields::kCapacity;

  void clear() { count_ = 0; }
  // The character rules of the text to be marked (Shift-JIS unless told); the keywords added
  // after are in its encoding (for a UTF-8 index, UTF-8).
  void setText(const IndexText& text) { text_ = &text; }
  const IndexText& text() const { return *text_; }
  // Adds text as typed (its first kKeywordBytes bytes at most; for a UTF-8 index its first
  // kKeywordUtf8Bytes), prepared in `mode` as the search prepares it, to be found anywhere or only
  // inside the field numbered `field` (from 0). Returns false, leaving it out, when it has
  // nothing to match, the field is no field or kCapacity alternatives are in already.
  bool add(const std::uint8_t* typed, std::size_t count, MatchMode mode,
           std::size_t field = kAnywhere);
  // Adds a number range, [low, high]: the digits of the field are marked when it reads as a number
  // in the range. Returns false, leaving it out, when the field is no field or the marker is full.
  bool addNumber(std::size_t field, std::uint64_t low, std::uint64_t high);
  std::size_t size() const { return count_; }

  // Clears `marks`, then marks every byte of the record that a match of any alternative covers.
  // `record` is a record as the search is given it: through its closing CR (an exact match needs
  // a byte after it, which the CR is). Only the first kMaxMarkedRecord bytes are looked at; no
  // byte outside them is read. Without the record's fields, the alternatives confined to a field
  // mark nothing.
  void mark(const std::uint8_t* record, std::size_t length, MatchMarks& marks) const;
  void mark(const std::uint8_t* record, std::size_t length, const MarkFields& fields,
            MatchMarks& marks) const;

 private:
  struct Alternative {
    std::uint8_t bytes[kUtf8WorkingRoom] = {};
    std::uint8_t length = 0;  // 0 for a number range
    MatchMode mode = MatchMode::Folded;
    std::uint8_t field = kAnywhere;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
  };
  void markAnywhere(const std::uint8_t* record, std::size_t length, MatchMarks& marks) const;

  Alternative alternatives_[kCapacity];
  std::size_t count_ = 0;
  const IndexText* text_ = &shiftJisText();
};

}  // namespace mokuji
