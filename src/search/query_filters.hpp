// The query of one pass over the data file as the scan asks for it: the filter for the encoding
// the file is read in (settled by its first windows), told its line end.
#pragma once

#include "index/index_format.hpp"
#include "index/scan.hpp"
#include "search/query.hpp"
#include "search/query_filter.hpp"

namespace mokuji {

class QueryFilters final : public FilterChoice {
 public:
  // Prepares the query for both encodings (query_filter.hpp).
  void set(const Query& query) {
    shiftJis_.set(query, IndexEncoding::ShiftJis);
    utf8_.set(query, IndexEncoding::Utf8);
  }

  // The filter for a file read as `format` says, told its line end.
  const QueryFilter& queryFor(const IndexFormat& format) {
    QueryFilter& filter = format.encoding() == IndexEncoding::Utf8 ? utf8_ : shiftJis_;
    filter.setLineEnd(format.lineEnd());
    return filter;
  }
  const RecordFilter& filterFor(const IndexFormat& format) override { return queryFor(format); }

 private:
  QueryFilter shiftJis_;
  QueryFilter utf8_;
};

}  // namespace mokuji
