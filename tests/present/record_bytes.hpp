// Expected bytes of record screens and printed records, built from the fixed texts: a field is
// given as the exact bytes it shows (its line end included), so the helpers only lay out the
// labels around them and never wrap anything themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/messages.hpp"
#include "index/record.hpp"
#include "search/keyword_list.hpp"
#include "text/index_text.hpp"

namespace mokuji::test {

inline std::string str(std::string_view text) { return std::string(text); }

// One keyword as the keyword line shows it: quotation mark, bytes, quotation mark, space.
inline std::string inQuotes(std::string_view keyword) {
  return str(msg::kOpenQuote) + str(keyword) + str(msg::kCloseQuote);
}

// A record's bytes split as the program splits them; `bytes` must outlive the split.
inline RecordFields splitOf(const std::string& bytes) {
  return splitRecord(shiftJisText(),
                     RecordView{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

inline KeywordList keywordsOf(const std::vector<std::string>& typed) {
  KeywordList list;
  for (const std::string& keyword : typed) {
    KeywordEntry& slot = list.slots[list.filled++];
    slot.count = static_cast<std::uint8_t>(keyword.size());
    keyword.copy(reinterpret_cast<char*>(slot.text), keyword.size());
  }
  return list;
}

inline const std::string_view kLabels[] = {
    msg::kLabelYear,     msg::kLabelIssue,  msg::kLabelMainTitle,
    msg::kLabelSubtitle, msg::kLabelKind,   msg::kLabelFirstPage,
    msg::kLabelPages,    msg::kLabelAuthor, msg::kLabelSummary,
};

inline std::string labelled(const std::vector<std::string>& fields) {
  std::string bytes;
  for (std::size_t i = 0; i < fields.size(); ++i) bytes += str(kLabels[i]) + fields[i];
  return bytes;
}

// The whole record screen: `fields` holds eight fields, or nine when the summary is shown.
inline std::string screenOf(const std::string& keywordLine,
                            const std::vector<std::string>& fields) {
  return str(msg::kClearScreen) + str(msg::kScreenKeywordHeading) + keywordLine +
         str(msg::kFirstFieldPosition) + labelled(fields) + str(msg::kCrLfCrLf);
}

// The whole printed record, in the same terms.
inline std::string paperOf(const std::string& keywordLine, const std::vector<std::string>& fields) {
  return str(msg::kKeywordHeading) + keywordLine + str(msg::kCrLf) + str(msg::kCrLf) +
         labelled(fields) + str(msg::kCrLfCrLf);
}

}  // namespace mokuji::test
