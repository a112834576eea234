// The marks of a search in a shown record: what --color marks on the record screen and in a batch
// search's lines. Every alternative of every keyword that is not a NOT marks its matches: text
// anywhere in the record, or only inside its field; a number or range the field's digits when
// the field's number lies in it. A NOT marks nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/record.hpp"
#include "match/match_marks.hpp"
#include "search/query.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// Gives the marker the query's alternatives (those of the NOT keywords left out), in the encoding
// of the marker's text (set it first): for a Shift-JIS index the Shift-JIS form, where there is
// one, for a UTF-8 index the UTF-8 form.
void setMarkerQuery(const Query& query, KeywordMarker& marker);

// Clears `marks` and marks the matches of the marker's alternatives in the record (as the search
// is given it: through its closing line end), its fields found by the splitter.
void markRecord(const KeywordMarker& marker, const std::uint8_t* record, std::size_t length,
                MatchMarks& marks, std::uint8_t lineEnd = kCR);
// The same for a record already split (by the splitter, with its own index text).
void markRecord(const KeywordMarker& marker, const RecordFields& record, MatchMarks& marks);

}  // namespace mokuji
