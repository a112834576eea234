// The evaluation of a search's keywords over records and runs of records.
#include "search/query_filter.hpp"

#include <algorithm>
#include <cstring>

#include "match/field_number.hpp"
#include "match/span_match.hpp"
#include "search/line_end_walk.hpp"
#include "search/record_numbers.hpp"
#include "text/index_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {
namespace {

// How much of a run decides the order: enough records to tell a common keyword from a rare one,
// little enough to cost nothing beside the pass. The order is decided again every kRetuneBytes of
// the pass, on a smaller sample: an index runs in the order of its issues, so a year (and any
// word in fashion for a while) that is rare at the start may be common later.
constexpr std::size_t kFirstSampleBytes = 64 * 1024;
constexpr std::size_t kRetuneSampleBytes = 16 * 1024;
constexpr std::uint64_t kRetuneBytes = 4 * 1024 * 1024;

// What trying an alternative on one record costs, roughly, in units of reading a year: the order
// of the checks weighs how likely a keyword is to turn a record down against what it costs.
constexpr std::size_t kYearCost = 1;
constexpr std::size_t kNumberCost = 3;
constexpr std::size_t kFieldTextCost = 4;
constexpr std::size_t kRecordTextCost = 6;
// What a field's text costs as the lead, for each record the fast matcher finds it in anywhere
// (the matcher's search, the field found, the field searched), or for each record when the field
// of every record is searched instead: the second wins for a keyword found in more than about two
// records of five (kana text, the main title: 400 and 200 nanoseconds, a year 45).
constexpr std::size_t kFieldFoundCost = 10;
constexpr std::size_t kFieldWalkCost = 4;

bool inRange(const FieldNumber& number, std::uint64_t low, std::uint64_t high) {
  return number.valid && number.value >= low && number.value <= high;
}

// Sorts a few indexes in place, keeping the order of equals: std::stable_sort may take a buffer
// from the heap, and a search allocates nothing.
template <class Before>
void sortInPlace(std::uint8_t* begin, std::uint8_t* end, Before before) {
  for (std::uint8_t* i = begin; i < end; ++i) {
    const std::uint8_t moving = *i;
    std::uint8_t* j = i;
    for (; j > begin && before(moving, j[-1]); --j) *j = j[-1];
    *j = moving;
  }
}

}  // namespace

QueryFilter::~QueryFilter() {
  for (std::size_t i = 0; i < alternativesMade_; ++i) alternatives()[i].~Alternative();
}

const std::uint8_t* QueryFilter::recordEnd(const std::uint8_t* record,
                                           const std::uint8_t* end) const {
  return static_cast<const std::uint8_t*>(std::memchr(record, lineEnd_, end - record)) + 1;
}

void QueryFilter::set(const Query& query, IndexEncoding encoding) {
  utf8_ = encoding == IndexEncoding::Utf8;
  text_ = utf8_ ? &utf8Text() : &shiftJisText();
  alternativeCount_ = 0;
  keywordCount_ = 0;
  tuned_ = false;
  sinceTuned_ = 0;
  lead_ = kNoLead;
  checkCount_ = 0;
  for (std::size_t k = 0; k < query.count && k < kMaxKeywords; ++k) {
    const QueryKeyword& typed = query.keywords[k];
    Keyword& keyword = keywords_[keywordCount_++];
    keyword = Keyword{};
    keyword.negated = typed.negated;
    keyword.first = alternativeCount_;
    for (std::size_t i = 0; i < typed.alternativeCount && i < kMaxAlternatives; ++i) {
      const QueryAlternative& from = typed.alternatives[i];
      if (alternativeCount_ == alternativesMade_) {
        new (alternativeRoom_ + alternativesMade_ * sizeof(Alternative)) Alternative();
        ++alternativesMade_;
      }
      Alternative& a = alternatives()[alternativeCount_++];
      a.kind = from.kind;
      a.field = typed.field;
      a.mode = typed.mode;
      a.low = from.low;
      a.high = from.high;
      a.prepared = false;
      a.walksFields = false;
      if (a.kind == QueryAlternative::Kind::Number) {
        keyword.hasNumber = true;
        keyword.cost += a.field == kYearField ? kYearCost : kNumberCost;
      } else {
        keyword.cost += a.field == kAnyField ? kRecordTextCost : kFieldTextCost;
        // parseKeyword lets no alternative through that prepares to nothing; one that did anyway
        // would match nothing, as does one without a form in the index's encoding.
        if (utf8_) {
          const std::uint8_t* text = typed.utf8Text(from);
          a.prepared = from.inUtf8 && a.utf8.prepare(text, from.utf8Length, a.mode);
          if (a.prepared) {
            const std::size_t n = prepareUtf8Keyword(text, from.utf8Length, a.mode, a.utf8Working);
            a.utf8Span.prepare(a.utf8Working, n, a.mode);
          }
        } else {
          const std::size_t n = std::min<std::size_t>(from.textLength, kKeywordBytes);
          a.line = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(n), {}};
          std::memcpy(a.line.text, typed.text(from), n);
          a.line.text[n] = kCR;
          a.prepared = from.inShiftJis && a.matcher.prepareKeyword(a.line, a.mode);
          if (a.prepared) a.span.prepare(a.line.text, a.line.count, a.mode);
        }
      }
      keyword.order[keyword.count] = static_cast<std::uint8_t>(keyword.count);
      ++keyword.count;
    }
  }
  // Until a run has tuned the order: the keywords as given.
  for (std::size_t k = 0; k < keywordCount_; ++k)
    checks_[checkCount_++] = static_cast<std::uint8_t>(k);
}

bool QueryFilter::alternativeHolds(const Alternative& a, Candidate& record) const {
  if (a.kind == QueryAlternative::Kind::Number) {
    if (a.field == kYearField) {
      return inRange(yearNumberAt(record.bytes, record.bytes + record.length, lineEnd_, utf8_),
                     a.low, a.high);
    }
    RecordView field;
    if (!record.field(a.field, field)) return false;
    return inRange(readIndexFieldNumber(utf8_, field.bytes, field.bytes + field.length, lineEnd_),
                   a.low, a.high);
  }
  if (!a.prepared) return false;
  if (a.field == kAnyField) return matcherOf(a).matchRecord(record.bytes, record.length);
  RecordView field;
  if (!record.field(a.field, field)) return false;
  return withinField(a, field);
}

bool QueryFilter::keywordHolds(const Keyword& k, Candidate& record) const {
  for (std::size_t i = 0; i < k.count; ++i) {
    if (alternativeHolds(alternatives()[k.first + k.order[i]], record)) return true;
  }
  return false;
}

const std::uint8_t* QueryFilter::nextForAlternative(const Alternative& a, const std::uint8_t* begin,
                                                    const std::uint8_t* bound,
                                                    Candidate& record) const {
  if (a.kind == QueryAlternative::Kind::Text && !a.prepared) return nullptr;
  if (a.kind == QueryAlternative::Kind::Number && a.field == kYearField) {
    // The year's fast path: the number where field 1 stands, then on to the record's line end,
    // the walk's next (the run ends in a line end).
    LineEndWalk ends(begin, bound, lineEnd_);
    for (const std::uint8_t* r = begin; r < bound;) {
      const FieldNumber year = yearNumberAt(r, bound, lineEnd_, utf8_);
      if (inRange(year, a.low, a.high)) return r;
      const std::uint8_t* end = ends.next();
      if (end == nullptr) break;
      r = end + 1;
    }
    return nullptr;
  }
  // A number in another field, or text common enough: the field of every record.
  // Each record's end is the walk's next line end (the run ends in one), so its fields are found
  // without looking for its end first.
  if (a.kind == QueryAlternative::Kind::Number || a.walksFields) {
    LineEndWalk ends(begin, bound, lineEnd_);
    for (const std::uint8_t* r = begin; r < bound;) {
      const std::uint8_t* end = ends.next();
      if (end == nullptr) break;
      record.resetWhole(r, static_cast<std::size_t>(end + 1 - r));
      if (alternativeHolds(a, record)) return r;
      r = end + 1;
    }
    return nullptr;
  }
  // Text: the fast matcher finds the records that hold it anywhere; a field then has the last word.
  for (const std::uint8_t* p = begin; p < bound;) {
    const std::uint8_t* r = matcherOf(a).findMatchingRecord(p, bound, lineEnd_);
    if (r == nullptr || a.field == kAnyField) return r;
    record.resetUpTo(r, bound);
    if (alternativeHolds(a, record)) return r;
    p = r + record.length;
  }
  return nullptr;
}

const std::uint8_t* QueryFilter::nextForKeyword(const Keyword& k, const std::uint8_t* begin,
                                                const std::uint8_t* bound,
                                                Candidate& record) const {
  // Each alternative searches only up to the earliest record found so far: any later one would
  // not be the first.
  const std::uint8_t* first = nullptr;
  for (std::size_t i = 0; i < k.count && begin < bound; ++i) {
    const std::uint8_t* r =
        nextForAlternative(alternatives()[k.first + k.order[i]], begin, bound, record);
    if (r != nullptr) first = bound = r;
  }
  return first;
}

void QueryFilter::tune(const std::uint8_t* begin, const std::uint8_t* end) const {
  const std::size_t sampleBytes = tuned_ ? kRetuneSampleBytes : kFirstSampleBytes;
  tuned_ = true;
  sinceTuned_ = 0;
  // The sample ends at a record's end.
  const std::uint8_t* sampleEnd = end;
  if (static_cast<std::size_t>(end - begin) > sampleBytes) {
    sampleEnd = begin + sampleBytes;
    while (sampleEnd > begin && sampleEnd[-1] != lineEnd_) --sampleEnd;
    if (sampleEnd == begin) sampleEnd = end;
  }
  std::size_t records = 0;
  for (const std::uint8_t* r = begin; r < sampleEnd; r = recordEnd(r, sampleEnd)) ++records;

  // How many records of the sample each alternative holds for, and what finding them costs as a
  // lead: a number reads every record, text in a field tries each record the matcher finds.
  const auto countRecords = [&](auto next) {
    std::size_t count = 0;
    for (const std::uint8_t* p = begin; p < sampleEnd; ++count) {
      const std::uint8_t* r = next(p);
      if (r == nullptr) break;
      p = recordEnd(r, sampleEnd);
    }
    return count;
  };
  Candidate record = newCandidate();
  for (std::size_t k = 0; k < keywordCount_; ++k) {
    const Keyword& keyword = keywords_[k];
    std::size_t sum = 0;
    keyword.leadCost = 0;
    for (std::size_t i = 0; i < keyword.count; ++i) {
      const Alternative& a = alternatives()[keyword.first + i];
      a.sampleHits = countRecords(
          [&](const std::uint8_t* p) { return nextForAlternative(a, p, sampleEnd, record); });
      sum += a.sampleHits;
      if (a.kind == QueryAlternative::Kind::Number) {
        keyword.leadCost += records * (a.field == kYearField ? kYearCost : kNumberCost);
      } else if (a.field == kAnyField || !a.prepared) {
        keyword.leadCost += a.sampleHits;
      } else {
        const std::size_t found = kFieldFoundCost * countRecords([&](const std::uint8_t* p) {
                                    return matcherOf(a).findMatchingRecord(p, sampleEnd, lineEnd_);
                                  });
        const std::size_t walked = kFieldWalkCost * records;
        a.walksFields = walked < found;
        keyword.leadCost += std::min(found, walked);
      }
    }
    keyword.sampleHits = std::min(sum, records);
    // Every record the lead finds is tried with the other keywords.
    keyword.leadCost += keyword.sampleHits * kRecordTextCost;
    sortInPlace(keyword.order, keyword.order + keyword.count, [&](std::uint8_t x, std::uint8_t y) {
      return alternatives()[keyword.first + x].sampleHits >
             alternatives()[keyword.first + y].sampleHits;
    });
  }

  // The lead: the keyword that is not a NOT and costs least as the lead; at a tie (rare keywords
  // all found nowhere in the sample), one found by the matchers alone, then the one with fewer
  // alternatives.
  const auto cheaper = [&](const Keyword& x, const Keyword& y) {
    if (x.leadCost != y.leadCost) return x.leadCost < y.leadCost;
    if (x.hasNumber != y.hasNumber) return !x.hasNumber;
    return x.count < y.count;
  };
  lead_ = kNoLead;
  for (std::size_t k = 0; k < keywordCount_; ++k) {
    if (keywords_[k].negated) continue;
    if (lead_ == kNoLead || cheaper(keywords_[k], keywords_[lead_])) lead_ = k;
  }
  // The others: the one that turns most records down for what it costs first (a keyword that is
  // not a NOT turns down the records it does not hold for, a NOT those it holds for).
  checkCount_ = 0;
  for (std::size_t k = 0; k < keywordCount_; ++k) {
    if (k != lead_) checks_[checkCount_++] = static_cast<std::uint8_t>(k);
  }
  const auto turnedDown = [&](std::uint8_t k) {
    const Keyword& keyword = keywords_[k];
    return keyword.negated ? keyword.sampleHits : records - keyword.sampleHits;
  };
  sortInPlace(checks_, checks_ + checkCount_, [&](std::uint8_t x, std::uint8_t y) {
    // turnedDown(x) / cost(x) > turnedDown(y) / cost(y), without dividing.
    return turnedDown(x) * keywords_[y].cost > turnedDown(y) * keywords_[x].cost;
  });
}

bool QueryFilter::matchRecord(const std::uint8_t* record, std::size_t length) const {
  if (keywordCount_ == 0 || length == 0) return false;
  Candidate candidate = newCandidate();
  candidate.reset(record, length);
  for (std::size_t k = 0; k < keywordCount_; ++k) {
    const Keyword& keyword = keywords_[k];
    if (keywordHolds(keyword, candidate) == keyword.negated) return false;
  }
  return true;
}

const std::uint8_t* QueryFilter::findMatchingRecord(const std::uint8_t* begin,
                                                    const std::uint8_t* end) const {
  // Bytes after the last line end belong to no record.
  while (end > begin && end[-1] != lineEnd_) --end;
  if (keywordCount_ == 0 || end == begin) return nullptr;
  // A new order is decided only on a run long enough to give its sample.
  if (!tuned_ || (sinceTuned_ >= kRetuneBytes &&
                  static_cast<std::size_t>(end - begin) >= kRetuneSampleBytes)) {
    tune(begin, end);
  }

  // The filter's own candidate, not set up anew for every hit; what it held is from an earlier
  // call, whose bytes may be gone.
  Candidate& candidate = candidate_;
  candidate.setText(*text_, lineEnd_);
  candidate.bytes = nullptr;
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* r = p;
    if (lead_ != kNoLead) {
      r = nextForKeyword(keywords_[lead_], p, end, candidate);
      if (r == nullptr) {
        sinceTuned_ += static_cast<std::size_t>(end - p);
        return nullptr;
      }
    }
    sinceTuned_ += static_cast<std::size_t>(r - p);
    if (checkCount_ == 0) return r;
    if (candidate.bytes != r) {
      candidate.resetWhole(r, static_cast<std::size_t>(recordEnd(r, end) - r));
    }
    bool hit = true;
    for (std::size_t i = 0; i < checkCount_ && hit; ++i) {
      const Keyword& keyword = keywords_[checks_[i]];
      hit = keywordHolds(keyword, candidate) != keyword.negated;
    }
    if (hit) return r;
    p = r + candidate.length;
    sinceTuned_ += candidate.length;
  }
  return nullptr;
}

}  // namespace mokuji
