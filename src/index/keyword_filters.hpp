// The keywords of one pass over the data file, all of which a record must hold, as the scan asks
// for them: the set of their matchers for the encoding the file is read in, told its line end.
#pragma once

#include "index/index_format.hpp"
#include "index/scan.hpp"
#include "match/keyword_set.hpp"
#include "match/twin_keyword.hpp"

namespace mokuji {

class KeywordFilters final : public FilterChoice {
 public:
  // The keyword outlives the filters; at most kMaxKeywords.
  void add(const TwinKeyword& keyword) {
    shiftJis_.add(keyword.forEncoding(IndexEncoding::ShiftJis));
    utf8_.add(keyword.forEncoding(IndexEncoding::Utf8));
  }

  const RecordFilter& filterFor(const IndexFormat& format) override {
    KeywordSet& set = format.encoding() == IndexEncoding::Utf8 ? utf8_ : shiftJis_;
    set.setLineEnd(format.lineEnd());
    return set;
  }

 private:
  KeywordSet shiftJis_;
  KeywordSet utf8_;
};

}  // namespace mokuji
