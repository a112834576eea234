// Fuzz target: the keyword syntax and the evaluation of a search on arbitrary keyword and record
// bytes.
//
// Input: a flags byte (bit 0: the literal syntax; bits 1 to 6: keyword k exact), the number of
// keywords (1 to 6, modulo), then each keyword as a length byte (modulo the longest keyword the
// syntax reads, plus one) and its bytes, then the records. What must hold: every keyword that
// parses keeps its parts inside what was typed and within the limits; the filter's answer for
// each record, asked record by record and over the run as the scan asks it, is that of a plain
// evaluation of the parsed keywords (the reference matchers over the whole record or a field's
// bytes, a number read here by its rule); marking the hits reads nothing outside them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "index/record.hpp"
#include "match/match_marks.hpp"
#include "match/reference_matcher.hpp"  // tests/match
#include "search/query.hpp"
#include "search/query_filter.hpp"
#include "search/query_marks.hpp"
#include "text/sjis.hpp"

namespace {

using mokuji::QueryAlternative;
using mokuji::QueryKeyword;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "query_fuzz: %s\n", what);
    std::abort();
  }
}

// The number a field's bytes hold, read plainly by the rule: characters by the lead-byte rule,
// ASCII and ideographic spaces around digits of either width, at most eighteen digits after
// leading zeros.
std::optional<std::uint64_t> plainNumber(const std::uint8_t* p, std::size_t n) {
  std::vector<int> kinds;  // 0 space, 1 digit, 2 other; digits' values apart
  std::vector<int> values;
  for (std::size_t i = 0; i < n;) {
    const bool two = mokuji::isLeadByte(p[i]) && i + 1 < n;
    if (!two && p[i] >= '0' && p[i] <= '9') {
      kinds.push_back(1);
      values.push_back(p[i] - '0');
    } else if (!two && p[i] == ' ') {
      kinds.push_back(0);
    } else if (two && p[i] == 0x82 && p[i + 1] >= 0x4F && p[i + 1] <= 0x58) {
      kinds.push_back(1);
      values.push_back(p[i + 1] - 0x4F);
    } else if (two && p[i] == 0x81 && p[i + 1] == 0x40) {
      kinds.push_back(0);
    } else {
      return std::nullopt;
    }
    i += two ? 2 : 1;
  }
  std::size_t first = 0;
  while (first < kinds.size() && kinds[first] == 0) ++first;
  std::size_t last = kinds.size();
  while (last > first && kinds[last - 1] == 0) --last;
  if (first == last) return std::nullopt;
  for (std::size_t i = first; i < last; ++i) {
    if (kinds[i] != 1) return std::nullopt;
  }
  std::uint64_t value = 0;
  std::size_t significant = 0;
  for (const int d : values) {
    if (significant == 0 && d == 0) continue;
    if (++significant > 18) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(d);
  }
  return value;
}

bool alternativeHolds(const QueryKeyword& k, const QueryAlternative& a,
                      const mokuji::RecordFields& fields, const std::uint8_t* record,
                      std::size_t length) {
  if (k.field != mokuji::kAnyField && !fields.has(k.field)) return false;
  if (a.kind == QueryAlternative::Kind::Number) {
    const mokuji::RecordView field = fields.field(k.field);
    const std::optional<std::uint64_t> n = plainNumber(field.bytes, field.length);
    return n && *n >= a.low && *n <= a.high;
  }
  std::uint8_t working[mokuji::kKeywordBytes];
  std::memcpy(working, k.text(a), a.textLength);
  const std::size_t n = mokuji::prepareWorkingKeyword(working, a.textLength, k.mode);
  if (n == 0) return false;
  if (k.field == mokuji::kAnyField) {
    return mokuji::reference::matchRecord(k.mode, working, n, record, length);
  }
  // A field's bytes and a CR after them: a match lies wholly in the field.
  const mokuji::RecordView field = fields.field(k.field);
  std::vector<std::uint8_t> text(field.bytes, field.bytes + field.length);
  text.push_back(mokuji::kCR);
  return mokuji::reference::matchRecord(k.mode, working, n, text.data(), text.size());
}

bool plainHit(const mokuji::Query& query, const std::uint8_t* record, std::size_t length) {
  const mokuji::RecordFields fields =
      mokuji::splitRecord(mokuji::shiftJisText(), mokuji::RecordView{record, length});
  for (std::size_t i = 0; i < query.count; ++i) {
    const QueryKeyword& k = query.keywords[i];
    bool holds = false;
    for (std::size_t a = 0; a < k.alternativeCount && !holds; ++a) {
      holds = alternativeHolds(k, k.alternatives[a], fields, record, length);
    }
    if (holds == k.negated) return false;
  }
  return true;
}

void checkParsed(const QueryKeyword& k, const std::uint8_t* typed, std::size_t length) {
  require(k.typedLength == length && std::memcmp(k.typed, typed, length) == 0,
          "the keyword as typed is not kept whole");
  require(k.alternativeCount > 0 && k.alternativeCount <= mokuji::kMaxAlternatives,
          "no alternative, or too many");
  std::size_t text = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < k.alternativeCount; ++i) {
    const QueryAlternative& a = k.alternatives[i];
    require(a.textLength > 0 && a.textBegin >= end && a.textBegin + a.textLength <= length,
            "an alternative outside what was typed, empty, or out of order");
    end = a.textBegin + a.textLength;
    text += a.textLength;
    require(a.kind == QueryAlternative::Kind::Text || mokuji::isNumberField(k.field),
            "a number outside the number fields");
  }
  require(text <= mokuji::kKeywordBytes, "more text than a keyword holds");
  require(!k.negated || typed[0] == '!' || (length >= 2 && typed[0] == 0x81 && typed[1] == 0x49),
          "a NOT without its mark");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto syntax =
      (data[0] & 1) != 0 ? mokuji::KeywordSyntax::Literal : mokuji::KeywordSyntax::Query;
  const std::size_t wanted = data[1] % mokuji::kMaxKeywords + 1;
  std::size_t at = 2;

  // Made once: the query and the filter are large, as the dialogue's start-up storage is.
  static auto* const query = new mokuji::Query;
  static auto* const parsed = new QueryKeyword;
  static auto* const filter = new mokuji::QueryFilter;
  static auto* const marker = new mokuji::KeywordMarker;
  static auto* const marks = new mokuji::MatchMarks;
  query->clear();
  for (std::size_t k = 0; k < wanted && at < size; ++k) {
    const std::size_t asked = data[at++] % (mokuji::kMaxKeywordInput + 1);
    const std::size_t length = std::min<std::size_t>(asked, size - at);
    const auto mode =
        (data[0] >> (k + 1) & 1) != 0 ? mokuji::MatchMode::Exact : mokuji::MatchMode::Folded;
    const mokuji::KeywordParse result =
        mokuji::parseKeyword(data + at, length, mode, syntax, *parsed);
    if (result == mokuji::KeywordParse::Ok) {
      checkParsed(*parsed, data + at, length);
      (void)query->add(*parsed);
    }
    at += length;
  }
  if (query->count == 0) return 0;
  filter->set(*query);
  mokuji::setMarkerQuery(*query, *marker);

  // The records in an allocation of their own size, as many whole ones as there are.
  std::size_t length = size - at;
  while (length > 0 && data[at + length - 1] != mokuji::kCR) --length;
  if (length == 0) return 0;
  const auto records = std::make_unique<std::uint8_t[]>(length);
  std::memcpy(records.get(), data + at, length);
  const std::uint8_t* const begin = records.get();
  const std::uint8_t* const end = begin + length;

  std::vector<const std::uint8_t*> expected;
  for (const std::uint8_t* p = begin; p < end;) {
    const auto* cr = static_cast<const std::uint8_t*>(std::memchr(p, mokuji::kCR, end - p));
    const auto n = static_cast<std::size_t>(cr + 1 - p);
    const bool hit = plainHit(*query, p, n);
    require(filter->matchRecord(p, n) == hit, "matchRecord differs from the plain evaluation");
    if (hit) {
      expected.push_back(p);
      mokuji::markRecord(*marker, p, n, *marks);
    }
    p = cr + 1;
  }
  std::vector<const std::uint8_t*> found;
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* hit = filter->findMatchingRecord(p, end);
    if (hit == nullptr) break;
    require(hit >= p && hit < end, "a hit outside the run");
    found.push_back(hit);
    p = static_cast<const std::uint8_t*>(std::memchr(hit, mokuji::kCR, end - hit)) + 1;
  }
  require(found == expected, "the run's hits differ from the plain evaluation");
  return 0;
}
