// The marks of a search: the query's alternatives given to the marker, the record's fields to it.
#include "search/query_marks.hpp"

#include "index/record.hpp"
#include "text/index_text.hpp"

namespace mokuji {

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
      } else {
        (void)marker.add(keyword.text(a), a.textLength, keyword.mode, keyword.field);
      }
    }
  }
}

void markRecord(const KeywordMarker& marker, const std::uint8_t* record, std::size_t length,
                MatchMarks& marks) {
  const RecordFields split = splitRecord(shiftJisText(), RecordView{record, length});
  MarkFields fields;
  fields.count = split.count;
  for (std::size_t i = 0; i < split.count; ++i) {
    fields.spans[i] = MarkFields::Span{split.fields[i].begin, split.fields[i].end};
  }
  marker.mark(record, length, fields, marks);
}

}  // namespace mokuji
