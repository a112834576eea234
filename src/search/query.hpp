// The keyword syntax, read in one place for both front ends: what one typed keyword asks for.
//
//   TEXT            TEXT anywhere in the record (the whole record, commas included, as always)
//   FIELD:TEXT      TEXT only inside the field (the match lies wholly in it); the colon is ':'
//                   or '：', FIELD a name of the table in query.cpp (年 / year, 筆者 / author,
//                   ...), matched folded (width, case); a name that is no field leaves name and
//                   colon as text
//   !KEYWORD        (or ！) the record must not match KEYWORD; only as the first character
//   A|B             (or ｜) alternatives, any of which may match; a field applies to each
//   year, page and pages (年, 頁, 頁数) also take numbers and ranges as alternatives: N, A-B, A-,
//                   -B (the dash also '～', '〜' or '－'; digits of either width, spaces of
//                   either width around them), matched against the field's number
//
// The literal syntax takes every keyword as text, as the program always did. Input is the
// keyword's Shift-JIS bytes: both front ends convert typed text to Shift-JIS first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/record.hpp"
#include "match/keyword_attempt.hpp"
#include "text/limits.hpp"

namespace mokuji {

// The fields a keyword can name, by their place in the record.
inline constexpr std::size_t kYearField = 0;
inline constexpr std::size_t kIssueField = 1;
inline constexpr std::size_t kTitleField = 2;
inline constexpr std::size_t kSubtitleField = 3;
inline constexpr std::size_t kKindField = 4;
inline constexpr std::size_t kFirstPageField = 5;
inline constexpr std::size_t kPagesField = 6;
inline constexpr std::size_t kAuthorField = 7;
inline constexpr std::size_t kSummaryField = kSummaryFieldIndex;
// A keyword that names no field.
inline constexpr std::size_t kAnyField = kRecordFields;

// Whether the field takes numbers and ranges.
constexpr bool isNumberField(std::size_t field) {
  return field == kYearField || field == kFirstPageField || field == kPagesField;
}

// Every alternative holds at least one byte of text.
inline constexpr std::size_t kMaxAlternatives = kKeywordBytes;
// The longest keyword the syntax reads: a full-width NOT mark, the longest field name written
// full-width (ＳＵＢＴＩＴＬＥ) and a full-width colon, kKeywordBytes of text and a full-width
// bar between every two of its alternatives. The text is what the limit of kKeywordBytes counts.
inline constexpr std::size_t kMaxNamedFieldBytes = 16;
inline constexpr std::size_t kMaxKeywordInput =
    2 + kMaxNamedFieldBytes + 2 + kKeywordBytes + 2 * (kMaxAlternatives - 1);

enum class KeywordSyntax : std::uint8_t { Query, Literal };

struct QueryAlternative {
  enum class Kind : std::uint8_t { Text, Number };
  Kind kind = Kind::Text;
  // The alternative's bytes in the keyword as typed (for a number too).
  std::uint8_t textBegin = 0;
  std::uint8_t textLength = 0;
  // A number or range: the field's number must lie in [low, high]; nothing when low > high.
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

struct QueryKeyword {
  // The keyword as typed, marks and field name included: what the keyword line shows.
  std::uint8_t typed[kMaxKeywordInput] = {};
  std::uint8_t typedLength = 0;
  MatchMode mode = MatchMode::Folded;
  bool negated = false;
  std::size_t field = kAnyField;
  QueryAlternative alternatives[kMaxAlternatives];
  std::uint8_t alternativeCount = 0;

  const std::uint8_t* text(const QueryAlternative& a) const { return typed + a.textBegin; }
  bool usesSyntax() const {
    return negated || field != kAnyField || alternativeCount != 1 ||
           alternatives[0].kind != QueryAlternative::Kind::Text ||
           alternatives[0].textLength != typedLength;
  }
};

enum class KeywordParse : std::uint8_t {
  Ok,
  // Nothing to match: an empty keyword, TEXT or alternative (`題:`, `!`, `a||b`), or text that
  // prepares to nothing (a lone lead byte).
  Empty,
  // The text, its alternatives together, is longer than kKeywordBytes, or the whole keyword is
  // longer than kMaxKeywordInput.
  TooLong,
};

// Reads one keyword of `length` bytes, matched in `mode`, into `keyword` (all of it rewritten). On
// anything but Ok, `keyword` holds nothing usable. Whether text prepares to nothing is the same in
// both modes, so a caller that settles the mode after the text (the dialogue asks for it then)
// may set keyword.mode afterwards.
[[nodiscard]] KeywordParse parseKeyword(const std::uint8_t* bytes, std::size_t length,
                                        MatchMode mode, KeywordSyntax syntax,
                                        QueryKeyword& keyword);

// The keywords of one search, in the order given.
struct Query {
  QueryKeyword keywords[kMaxKeywords];
  std::size_t count = 0;

  void clear() { count = 0; }
  bool full() const { return count == kMaxKeywords; }
  // Adds a parsed keyword; false when the query is full.
  bool add(const QueryKeyword& keyword) {
    if (full()) return false;
    keywords[count++] = keyword;
    return true;
  }
  void dropLast() {
    if (count > 0) --count;
  }
  // Whether a keyword is not a NOT: a search needs one, and the front ends refuse one without.
  bool hasPositive() const {
    for (std::size_t i = 0; i < count; ++i) {
      if (!keywords[i].negated) return true;
    }
    return false;
  }
};

}  // namespace mokuji
