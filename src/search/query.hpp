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
// keyword's Shift-JIS bytes: both front ends convert typed text to Shift-JIS first (a character
// Shift-JIS cannot hold as the geta mark). The keyword's UTF-8 form, character for character the
// same text, is attached afterwards (attachUtf8): a UTF-8 index is searched for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The field's Japanese name as a keyword writes it (Shift-JIS: 筆者 for the author), or nothing
// for kAnyField: what a long option of one field puts before its text.
std::string_view fieldName(std::size_t field);

// Every alternative holds at least one byte of text.
inline constexpr std::size_t kMaxAlternatives = kKeywordBytes;
// The longest keyword the syntax reads: a full-width NOT mark, the longest field name written
// full-width (ＳＵＢＴＩＴＬＥ) and a full-width colon, kKeywordBytes of text and a full-width
// bar between every two of its alternatives. The text is what the limit of kKeywordBytes counts.
inline constexpr std::size_t kMaxNamedFieldBytes = 16;
inline constexpr std::size_t kMaxKeywordInput =
    2 + kMaxNamedFieldBytes + 2 + kKeywordBytes + 2 * (kMaxAlternatives - 1);
// Its UTF-8 form: at most three bytes for each byte of Shift-JIS (a half-width katakana), and two
// for each two (a character Shift-JIS cannot hold, four bytes, is two bytes of geta there).
inline constexpr std::size_t kMaxKeywordUtf8Input = 3 * kMaxKeywordInput;
static_assert(kMaxKeywordUtf8Input <= 255, "the UTF-8 form's offsets are bytes");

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
  // The same text in the keyword's UTF-8 form, and whether Shift-JIS holds every character of it
  // (an alternative that it does not finds nothing in a Shift-JIS index) and Unicode too (a
  // Shift-JIS code without a character, typed on a Shift-JIS terminal, finds nothing in a UTF-8
  // index).
  std::uint8_t utf8Begin = 0;
  std::uint8_t utf8Length = 0;
  bool inShiftJis = true;
  bool inUtf8 = true;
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

  // The keyword in UTF-8, character for character `typed` (attachUtf8), and whether Shift-JIS
  // holds every character of it.
  std::uint8_t utf8[kMaxKeywordUtf8Input] = {};
  std::uint8_t utf8Length = 0;
  bool inShiftJis = true;

  const std::uint8_t* text(const QueryAlternative& a) const { return typed + a.textBegin; }
  const std::uint8_t* utf8Text(const QueryAlternative& a) const { return utf8 + a.utf8Begin; }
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

// Attaches the keyword's UTF-8 form (`count` bytes of well-formed UTF-8, the same characters as
// the parsed Shift-JIS, one for one) and finds each alternative's text in it. Without it
// (utf8 == nullptr), the form is made from the Shift-JIS, each character its CP932 character.
// False when the two do not pair up character for character, or the form is too long: the
// keyword then holds the form made from its Shift-JIS.
bool attachUtf8(QueryKeyword& keyword, const std::uint8_t* utf8, std::size_t count);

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
