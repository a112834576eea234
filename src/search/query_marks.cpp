// The marks of a search: the query's alternatives given to the marker, the record's fields to it.
#include "search/query_marks.hpp"

#include "index/record.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// Puts a search's marks on records in two steps: setMarkerQuery loads the marker with the query's
// alternatives, then markRecord runs it over a record, handing over the split fields as byte
// spans. The two asserts let field numbers and the any-field value pass to the marker unconverted.
static_assert(MarkFields::kCapacity == kRecordFields);
static_assert(KeywordMarker::kAnywhere == kAnyField);

void setMarkerQuery(const Query& query, KeywordMarker& marker) {
  marker.clear();
  for (std::size_t k = 0; k < query.count; ++k) {
    const QueryKeyword& keyword = query.keywords[k];
    if (keyword.negated) continue;
    for (std::size_t i = 0; i < keyword.alternativeCount; ++i) {
      const QueryAlternative& a = keyword.alternatives[i];
      if (a.kind == QueryAlternative::Kind::Number) {
        (void)marker.addNumber(keyword.field, a.low, a.high);
      } else if (marker.text().encoding() == IndexEncoding::Utf8) {
        // An alternative without a form in the marker's encoding is left out and marks nothing.
        if (a.inUtf8) {
          (void)marker.add(keyword.utf8Text(a), a.utf8Length, keyword.mode, keyword.field);
        }
      } else if (a.inShiftJis) {
        (void)marker.add(keyword.text(a), a.textLength, keyword.mode, keyword.field);
      }
    }
  }
}

void markRecord(const KeywordMarker& marker, const std::uint8_t* record, std::size_t length,
                MatchMarks& marks, std::uint8_t lineEnd) {
  markRecord(marker, splitRecord(marker.text(), RecordView{record, length}, lineEnd), marks);
}

void markRecord(const KeywordMarker& marker, const RecordFields& record, MatchMarks& marks) {
  MarkFields fields;
  fields.count = record.count;
  // The spans are copied in the record's order, so a field keeps its number; the capacity assert
  // gives them room for kRecordFields.
  for (std::size_t i = 0; i < record.count; ++i) {
    fields.spans[i] = MarkFields::Span{record.fields[i].begin, record.fields[i].end};
  }
  marker.mark(record.bytes, record.length, fields, marks);
}

}  // namespace mokuji
