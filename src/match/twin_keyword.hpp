// One keyword prepared for index files of either encoding: for a Shift-JIS file from its Shift-JIS
// bytes, for a UTF-8 file from its UTF-8 bytes, each by the rules of its encoding. A keyword with
// a character Shift-JIS cannot hold has no Shift-JIS form and finds nothing in a Shift-JIS file.
#pragma once

#include "match/keyword_matcher.hpp"
#include "match/no_match.hpp"
#include "match/sjis_keyword.hpp"
#include "match/utf8_matcher.hpp"
#include "text/index_text.hpp"

namespace mokuji {

struct TwinKeyword {
  SjisKeywordMatcher shiftJis;
  Utf8Matcher utf8;
  bool inShiftJis = false;  // shiftJis was prepared
  bool inUtf8 = false;      // utf8 was prepared

  // The matcher for a file of this encoding; one that matches nothing when there is none.
  const KeywordMatcher& forEncoding(IndexEncoding encoding) const {
    static const NoMatch nothing;
    if (encoding == IndexEncoding::Utf8) {
      if (inUtf8) return utf8;
    } else if (inShiftJis) {
      return shiftJis;
    }
    return nothing;
  }
};

}  // namespace mokuji
