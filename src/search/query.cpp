// Reading a keyword: the NOT mark, the field name, the alternatives and the numbers.
#include "search/query.hpp"

#include <cstring>
#include <string_view>

#include "match/field_number.hpp"
#include "text/sjis.hpp"

namespace mokuji {
namespace {

// The names of the fields, Japanese (Shift-JIS) and English; a typed name is compared with them
// folded, so full-width and capital forms are the same names.
struct FieldNames {
  std::size_t field;
  std::string_view japanese;
  std::string_view english;
};
constexpr FieldNames kFieldNames[] = {
    {kYearField, "\x94\x4e", "year"},                  // 年
    {kIssueField, "\x8d\x86", "issue"},                // 号
    {kTitleField, "\x91\xe8", "title"},                // 題
    {kSubtitleField, "\x95\x9b\x91\xe8", "subtitle"},  // 副題
    {kKindField, "\x8e\xed\x97\xde", "kind"},          // 種類
    {kFirstPageField, "\x95\xc5", "page"},             // 頁
    {kPagesField, "\x95\xc5\x90\x94", "pages"},        // 頁数
    {kAuthorField, "\x95\x4d\x8e\xd2", "author"},      // 筆者
    {kSummaryField, "\x8a\x54\x97\x76", "summary"},    // 概要
};

// A keyword's characters by the lead-byte rule; a lead byte at the very end is a character of its
// own (preparation drops it later).
std::size_t characterAt(const std::uint8_t* bytes, std::size_t i, std::size_t length) {
  return isLeadByte(bytes[i]) && i + 1 < length ? 2 : 1;
}

bool isCharacter(const std::uint8_t* p, std::size_t n, std::uint8_t ascii, std::uint8_t lead,
                 std::uint8_t trail) {
  return (n == 1 && p[0] == ascii) || (n == 2 && p[0] == lead && p[1] == trail);
}
bool isNotMark(const std::uint8_t* p, std::size_t n) { return isCharacter(p, n, '!', 0x81, 0x49); }
bool isColon(const std::uint8_t* p, std::size_t n) { return isCharacter(p, n, ':', 0x81, 0x46); }
bool isBar(const std::uint8_t* p, std::size_t n) { return isCharacter(p, n, '|', 0x81, 0x62); }
// '-', '～' (and '〜', which Shift-JIS writes alike) and '－'.
bool isRangeDash(const std::uint8_t* p, std::size_t n) {
  return isCharacter(p, n, '-', 0x81, 0x60) || (n == 2 && p[0] == 0x81 && p[1] == 0x7C);
}

// The field the name stands for, or kAnyField.
std::size_t fieldOfName(const std::uint8_t* name, std::size_t length) {
  if (length == 0 || length > kMaxNamedFieldBytes) return kAnyField;
  std::uint8_t typed[kMaxNamedFieldBytes];
  std::memcpy(typed, name, length);
  const std::size_t folded = prepareWorkingKeyword(typed, length, MatchMode::Folded);
  for (const FieldNames& known : kFieldNames) {
    for (const std::string_view written : {known.japanese, known.english}) {
      std::uint8_t canonical[kMaxNamedFieldBytes];
      std::memcpy(canonical, written.data(), written.size());
      const std::size_t n = prepareWorkingKeyword(canonical, written.size(), MatchMode::Folded);
      if (n == folded && std::memcmp(canonical, typed, n) == 0) return known.field;
    }
  }
  return kAnyField;
}

// Reads [p, end) as a number or a range: spaces, digits, spaces, and for a range a dash and
// again spaces, digits, spaces, with the digits of at most one side left out. False when the
// text is anything else, or a number is larger than kMaxFieldNumber.
bool readRange(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& low,
               std::uint64_t& high) {
  using Kind = NumberCharacter::Kind;
  const auto skipSpaces = [&] {
    while (p < end) {
      const NumberCharacter c = numberCharacter(p, end);
      if (c.kind != Kind::Space) break;
      p += c.length;
    }
  };
  const auto readDigits = [&](DigitRun& run) {
    while (p < end) {
      const NumberCharacter c = numberCharacter(p, end);
      if (c.kind != Kind::Digit) break;
      run.add(c.value);
      p += c.length;
    }
  };
  DigitRun from;
  DigitRun to;
  skipSpaces();
  readDigits(from);
  skipSpaces();
  if (p == end) {
    if (from.digits == 0 || from.tooLarge()) return false;
    low = high = from.value;
    return true;
  }
  const std::size_t dash = isLeadByte(*p) && end - p >= 2 ? 2 : 1;
  if (!isRangeDash(p, dash)) return false;
  p += dash;
  skipSpaces();
  readDigits(to);
  skipSpaces();
  if (p != end || (from.digits == 0 && to.digits == 0) || from.tooLarge() || to.tooLarge()) {
    return false;
  }
  low = from.digits > 0 ? from.value : 0;
  high = to.digits > 0 ? to.value : kMaxFieldNumber;
  return true;
}

}  // namespace

std::string_view fieldName(std::size_t field) {
  for (const FieldNames& known : kFieldNames) {
    if (known.field == field) return known.japanese;
  }
  return {};
}

KeywordParse parseKeyword(const std::uint8_t* bytes, std::size_t length, MatchMode mode,
                          KeywordSyntax syntax, QueryKeyword& keyword) {
  keyword = QueryKeyword{};
  if (length > kMaxKeywordInput) return KeywordParse::TooLong;
  std::memcpy(keyword.typed, bytes, length);
  keyword.typedLength = static_cast<std::uint8_t>(length);
  keyword.mode = mode;
  const std::uint8_t* const typed = keyword.typed;

  std::size_t text = 0;  // where the alternatives begin
  if (syntax == KeywordSyntax::Query && length > 0) {
    const std::size_t first = characterAt(typed, 0, length);
    if (isNotMark(typed, first)) {
      keyword.negated = true;
      text = first;
    }
    // The name is what stands before the first colon; a name that is no field is text.
    for (std::size_t i = text; i < length;) {
      const std::size_t n = characterAt(typed, i, length);
      if (isColon(typed + i, n)) {
        const std::size_t field = fieldOfName(typed + text, i - text);
        if (field != kAnyField) {
          keyword.field = field;
          text = i + n;
        }
        break;
      }
      i += n;
    }
  }

  // The alternatives: the text cut at every bar (none in the literal syntax).
  std::size_t textBytes = 0;
  std::size_t begin = text;
  for (std::size_t i = text;;) {
    const std::size_t n = i < length ? characterAt(typed, i, length) : 0;
    const bool cut = i == length || (syntax == KeywordSyntax::Query && isBar(typed + i, n));
    if (!cut) {
      i += n;
      continue;
    }
    if (i == begin) return KeywordParse::Empty;
    // One more alternative than the limit has more text than the limit, each holding a byte.
    if (keyword.alternativeCount == kMaxAlternatives) return KeywordParse::TooLong;
    QueryAlternative& a = keyword.alternatives[keyword.alternativeCount++];
    a.textBegin = static_cast<std::uint8_t>(begin);
    a.textLength = static_cast<std::uint8_t>(i - begin);
    textBytes += a.textLength;
    if (i == length) break;
    i += n;
    begin = i;
  }
  if (textBytes > kKeywordBytes) return KeywordParse::TooLong;

  for (std::size_t k = 0; k < keyword.alternativeCount; ++k) {
    QueryAlternative& a = keyword.alternatives[k];
    const std::uint8_t* p = keyword.text(a);
    if (isNumberField(keyword.field) && readRange(p, p + a.textLength, a.low, a.high)) {
      a.kind = QueryAlternative::Kind::Number;
      continue;
    }
    std::uint8_t prepared[kKeywordBytes];
    std::memcpy(prepared, p, a.textLength);
    if (prepareWorkingKeyword(prepared, a.textLength, mode) == 0) return KeywordParse::Empty;
  }
  // Until the front end attaches the form it was typed in: the UTF-8 form of the Shift-JIS.
  (void)attachUtf8(keyword, nullptr, 0);
  return KeywordParse::Ok;
}

}  // namespace mokuji
