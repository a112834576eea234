// The evaluation of a search's keywords: a record is a hit when every keyword that is not a NOT
// matches it and no NOT does. A keyword matches when any of its alternatives does; an alternative
// with a field matches only where the match lies wholly inside that field of the record (a field
// the record lacks matches nothing), and a number or range matches the field's number.
//
// The filter answers the scan over runs of whole records in one pass. One keyword that is not a
// NOT leads, the one that holds for fewest records of a sample at low cost: text leads through
// the fast matchers over the whole record (a field keyword's candidates are then looked at in
// their field, or, for text common in the sample, the field of every record is searched), a
// number by reading each record's field where it stands (the year straight after the record's
// start). Only the records it finds are tried with the other keywords, the one
// likeliest to turn a record down for what it costs first, and only the fields they name are
// found. The order is decided on the first run and again every few megabytes, since an index in
// the order of its issues may hold a year or a word only in places.
//
// A filter is set for one encoding of the index (its text alternatives prepared by that
// encoding's rules: Shift-JIS from their Shift-JIS form, UTF-8 from their UTF-8 form, an
// alternative without a form in it matching nothing) and told the file's line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "index/record.hpp"
#include "match/keyword_matcher.hpp"
#include "match/matcher.hpp"
#include "match/record_filter.hpp"
#include "match/sjis_keyword.hpp"
#include "match/span_match.hpp"
#include "match/utf8_keyword.hpp"
#include "match/utf8_matcher.hpp"
#include "match/utf8_span.hpp"
#include "search/lazy_fields.hpp"
#include "search/query.hpp"
#include "text/index_text.hpp"
#include "text/limits.hpp"

namespace mokuji {

class QueryFilter final : public RecordFilter {
 public:
  QueryFilter() = default;
  ~QueryFilter();
  // The matchers point into the filter's own keyword lines: it stays where it was made.
  QueryFilter(const QueryFilter&) = delete;
  QueryFilter& operator=(const QueryFilter&) = delete;

  // Prepares every keyword of the query, each as parseKeyword gave it. The filter keeps what it
  // needs; the query may change afterwards. A query without keywords matches no record; one
  // without a keyword that is not a NOT matches the records that no NOT matches (the front ends
  // refuse such a search, but narrowing by an added NOT keyword is the same test).
  // `encoding`: the index's, whose rules and form of the keywords the text alternatives take.
  void set(const Query& query, IndexEncoding encoding = IndexEncoding::ShiftJis);
  // The byte records end in: CR (the default), or LF for a file whose records end so.
  void setLineEnd(std::uint8_t lineEnd) { lineEnd_ = lineEnd; }

  // Whether the record (its bytes from the one after the previous line end through its own) is a
  // hit.
  [[nodiscard]] bool matchRecord(const std::uint8_t* record, std::size_t length) const;

  // The scan's search over a run of whole records ([begin, end) holds zero or more records, each
  // ending in the line end, begin a record start): the start of the first hit there, or nullptr.
  // The answers are those of matchRecord on each record in turn.
  const std::uint8_t* findMatchingRecord(const std::uint8_t* begin,
                                         const std::uint8_t* end) const override;

 private:
  struct Alternative {
    QueryAlternative::Kind kind = QueryAlternative::Kind::Text;
    std::size_t field = kAnyField;
    MatchMode mode = MatchMode::Folded;
    // Text in a Shift-JIS index: the WorkingKeyword lives in the line, the matchers point into
    // it. In a UTF-8 index: the UTF-8 matcher, and the WorkingKeyword the span matcher points
    // into.
    LineInput line;
    SjisKeywordMatcher matcher;  // over runs of records and whole records
    SpanMatcher span;            // inside a field
    Utf8Matcher utf8;
    std::uint8_t utf8Working[kUtf8WorkingRoom] = {};
    Utf8SpanMatcher utf8Span;
    bool prepared = false;
    // Number: [low, high].
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    mutable std::size_t sampleHits = 0;
    // Text in a field as the lead: the field of every record is searched, not the records the
    // fast matcher finds (so many of them hold the text that the matcher's search costs more).
    mutable bool walksFields = false;
  };
  struct Keyword {
    bool negated = false;
    bool hasNumber = false;
    std::size_t first = 0;  // alternatives()[first, first + count)
    std::size_t count = 0;
    std::size_t cost = 0;  // of trying it on one record, roughly
    // The alternatives in the order they are tried: the most common first, so that the first
    // record found bounds the search of the others.
    mutable std::uint8_t order[kMaxAlternatives] = {};
    mutable std::size_t sampleHits = 0;
    mutable std::size_t leadCost = 0;  // of finding the sample's hits with it as the lead
  };
  // One record and, once asked for, its fields: found at most once however many keywords look.
  struct Candidate {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    bool located = false;
    LazyFields fields;

    // The character rules and the line end of the records (the filter's).
    void setText(const IndexText& indexText, std::uint8_t recordEnd) {
      text = &indexText;
      lineEnd = recordEnd;
    }
    void reset(const std::uint8_t* record, std::size_t recordLength) {
      bytes = record;
      length = recordLength;
      located = false;
      whole = false;
    }
    // A record whose last byte is its line end and no other byte is one: its fields are found
    // without looking for its end again.
    void resetWhole(const std::uint8_t* record, std::size_t recordLength) {
      reset(record, recordLength);
      whole = true;
    }
    // The record that starts at `record` and ends at the first line end before `bound`, its end
    // found by the field finder itself.
    void resetUpTo(const std::uint8_t* record, const std::uint8_t* bound) {
      fields.reset(*text, RecordView{record, static_cast<std::size_t>(bound - record)}, lineEnd);
      bytes = record;
      length = fields.length();
      located = true;
    }
    bool field(std::size_t i, RecordView& view) {
      if (!located) {
        if (whole) {
          fields.resetWhole(*text, RecordView{bytes, length}, lineEnd);
        } else {
          fields.reset(*text, RecordView{bytes, length}, lineEnd);
        }
        located = true;
      }
      return fields.field(i, view);
    }

   private:
    bool whole = false;
    const IndexText* text = &shiftJisText();
    std::uint8_t lineEnd = kCR;
  };

  // The alternative's matcher for the filter's encoding, and its test inside a field.
  const KeywordMatcher& matcherOf(const Alternative& a) const {
    return utf8_ ? static_cast<const KeywordMatcher&>(a.utf8) : a.matcher;
  }
  bool withinField(const Alternative& a, RecordView field) const {
    return utf8_ ? a.utf8Span.within(field.bytes, field.bytes + field.length)
                 : a.span.within(field.bytes, field.bytes + field.length);
  }
  const std::uint8_t* recordEnd(const std::uint8_t* record, const std::uint8_t* end) const;
  // A new candidate with the filter's text and line end.
  Candidate newCandidate() const {
    Candidate c;
    c.setText(*text_, lineEnd_);
    return c;
  }

  bool alternativeHolds(const Alternative& a, Candidate& record) const;
  bool keywordHolds(const Keyword& k, Candidate& record) const;
  // The first record in [begin, bound) where the alternative (or the keyword) holds, or nullptr.
  // bound is a record's end. A record split on the way is left in `record`.
  const std::uint8_t* nextForAlternative(const Alternative& a, const std::uint8_t* begin,
                                         const std::uint8_t* bound, Candidate& record) const;
  const std::uint8_t* nextForKeyword(const Keyword& k, const std::uint8_t* begin,
                                     const std::uint8_t* bound, Candidate& record) const;
  // Orders the alternatives and the keywords by how often they hold in a sample from the start of
  // the run, and by what they cost.
  void tune(const std::uint8_t* begin, const std::uint8_t* end) const;

  // The alternatives live in room for the longest query's, over a megabyte, and each is made
  // there when a query first needs it: the pages of the others are never touched, so that a
  // filter costs the memory of the queries it is set to (a worker of the batch search has one of
  // its own).
  static constexpr std::size_t kMostAlternatives = kMaxKeywords * kMaxAlternatives;
  alignas(Alternative) unsigned char alternativeRoom_[kMostAlternatives * sizeof(Alternative)];
  std::size_t alternativesMade_ = 0;
  Alternative* alternatives() {
    return std::launder(reinterpret_cast<Alternative*>(alternativeRoom_));
  }
  const Alternative* alternatives() const {
    return std::launder(reinterpret_cast<const Alternative*>(alternativeRoom_));
  }
  std::size_t alternativeCount_ = 0;
  Keyword keywords_[kMaxKeywords];
  std::size_t keywordCount_ = 0;

  bool utf8_ = false;  // set for a UTF-8 index
  const IndexText* text_ = &shiftJisText();
  std::uint8_t lineEnd_ = kCR;

  static constexpr std::size_t kNoLead = kMaxKeywords;
  mutable bool tuned_ = false;
  mutable std::uint64_t sinceTuned_ = 0;  // bytes passed over since the order was decided
  mutable std::size_t lead_ = kNoLead;
  // Every keyword but the lead, in the order tried.
  mutable std::uint8_t checks_[kMaxKeywords] = {};
  mutable std::size_t checkCount_ = 0;
  mutable Candidate candidate_;
};

}  // namespace mokuji
