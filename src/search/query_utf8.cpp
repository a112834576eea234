// A parsed keyword's UTF-8 form: the typed Shift-JIS and the UTF-8 walked side by side, one
// character of each at a time, so that every alternative's text is found in both.
#include <cstring>

#include "search/query.hpp"
#include "text/cp932.hpp"
#include "text/sjis.hpp"
#include "text/utf8.hpp"

namespace mokuji {
namespace {

// The geta mark, which the Shift-JIS form holds for a character Shift-JIS cannot hold.
constexpr std::uint16_t kGetaCode = 0x81AC;

// The form made from the Shift-JIS: each character its CP932 character. A code without one (and
// a lead byte with nothing after it) leaves the alternative that holds it without a UTF-8 form.
void formFromShiftJis(QueryKeyword& keyword, std::size_t* at, bool* none) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < keyword.typedLength;) {
    at[i] = used;
    const std::uint8_t b = keyword.typed[i];
    const bool two = isLeadByte(b) && i + 1 < keyword.typedLength;
    const std::uint16_t code =
        two ? static_cast<std::uint16_t>(b << 8 | keyword.typed[i + 1]) : std::uint16_t{b};
    const char16_t c = isLeadByte(b) && !two ? kNoCharacter : cp932Character(code);
    if (c == kNoCharacter) {
      none[i] = true;
    } else {
      used += encodeUtf8(c, keyword.utf8 + used);
    }
    if (two) at[i + 1] = used;
    i += two ? 2 : 1;
  }
  at[keyword.typedLength] = used;
  keyword.utf8Length = static_cast<std::uint8_t>(used);
}

}  // namespace

bool attachUtf8(QueryKeyword& keyword, const std::uint8_t* utf8, std::size_t count) {
  // at[i]: where the character of the Shift-JIS at byte i begins in the UTF-8 form.
  std::size_t at[kMaxKeywordInput + 1] = {};
  bool none[kMaxKeywordInput] = {};    // the character at i has no UTF-8 form
  bool beyond[kMaxKeywordInput] = {};  // the character at i is one Shift-JIS cannot hold
  bool paired = utf8 != nullptr && count <= kMaxKeywordUtf8Input;
  if (paired) {
    const std::uint8_t* u = utf8;
    const std::uint8_t* const end = utf8 + count;
    std::size_t i = 0;
    while (i < keyword.typedLength && paired) {
      at[i] = static_cast<std::size_t>(u - utf8);
      const std::uint8_t b = keyword.typed[i];
      const bool two = isLeadByte(b) && i + 1 < keyword.typedLength;
      if (isLeadByte(b) && !two) {
        // Half a character: it has no UTF-8 counterpart (its preparation drops it anyway).
        none[i] = true;
        ++i;
        continue;
      }
      const std::uint16_t code =
          two ? static_cast<std::uint16_t>(b << 8 | keyword.typed[i + 1]) : std::uint16_t{b};
      const DecodedCharacter c = u < end ? decodeUtf8(u, end) : DecodedCharacter{};
      if (!c.valid) {
        paired = false;
        break;
      }
      const std::uint16_t taken = cp932Code(c.value);
      if (taken == kNoCp932) {
        paired = code == kGetaCode;
        beyond[i] = true;
      } else {
        // The code itself, or a code CP932 has twice, whose character is taken as the other.
        paired = taken == code || cp932Character(code) == c.value;
      }
      if (two) at[i + 1] = at[i];
      u += c.length;
      i += two ? 2 : 1;
    }
    paired = paired && u == end;
    at[keyword.typedLength] = count;
    if (paired) {
      std::memcpy(keyword.utf8, utf8, count);
      keyword.utf8Length = static_cast<std::uint8_t>(count);
    }
  }
  if (!paired) {
    std::memset(none, 0, sizeof none);
    std::memset(beyond, 0, sizeof beyond);
    formFromShiftJis(keyword, at, none);
  }
  keyword.inShiftJis = true;
  for (std::size_t k = 0; k < keyword.alternativeCount; ++k) {
    QueryAlternative& a = keyword.alternatives[k];
    const std::size_t begin = a.textBegin;
    const std::size_t end = begin + a.textLength;
    a.utf8Begin = static_cast<std::uint8_t>(at[begin]);
    a.utf8Length = static_cast<std::uint8_t>(at[end] - at[begin]);
    a.inShiftJis = true;
    a.inUtf8 = true;
    for (std::size_t i = begin; i < end; ++i) {
      a.inShiftJis = a.inShiftJis && !beyond[i];
      a.inUtf8 = a.inUtf8 && !none[i];
    }
    keyword.inShiftJis = keyword.inShiftJis && a.inShiftJis;
  }
  return paired || utf8 == nullptr;
}

}  // namespace mokuji
