// The layout a record shares between the screen, the printer and the batch search: the keyword
// line rule, the labels, where a record and its first field begin, and the printed record.
//
// Nothing here reaches a Console: the pieces go to a TextSink, so the printed layout can be
// written anywhere (the printer while browsing, standard output in a batch search). A record
// ends at its first CR or at the last byte read, whichever comes first; no walk over it ever
// looks further, so bytes an earlier read left in the window are never shown or printed. Fields
// missing before that end are shown and printed empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/messages.hpp"
#include "search/keyword_list.hpp"

namespace mokuji {

// A record as it lies at the start of the ReadWindow: only the bytes that were actually read.
struct RecordView {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// Where the pieces of a keyword line or a printed record go: the program's fixed texts, and
// keyword or record bytes (data, which may hold any byte).
class TextSink {
 public:
  virtual void piece(std::string_view text) = 0;
  virtual void data(const std::uint8_t* bytes, std::size_t count) = 0;

 protected:
  ~TextSink() = default;
};

// Field line width: a line holds 58 bytes (59 when a two-byte character crosses the limit).
inline constexpr std::size_t kFieldLineBytes = 58;
// Keyword line: a keyword that brings the width to this or more starts a continuation line.
inline constexpr std::size_t kKeywordLineWrap = 60;

// The labels in field order; the last one (the summary) only for the periodicals that show it.
inline constexpr std::string_view kFieldLabels[] = {
    msg::kLabelYear,     msg::kLabelIssue,  msg::kLabelMainTitle,
    msg::kLabelSubtitle, msg::kLabelKind,   msg::kLabelFirstPage,
    msg::kLabelPages,    msg::kLabelAuthor, msg::kLabelSummary,
};
inline constexpr std::size_t kSummaryField = 8;  // index of the summary in kFieldLabels

constexpr std::size_t fieldsShown(bool showSummary) {
  return showSummary ? kSummaryField + 1 : kSummaryField;
}

// The record cut at its end: through its first CR, or all the bytes read when there is none.
RecordView throughRecordEnd(RecordView record);

// Where field 1 begins: after the control bytes (the previous line's LF) at the record's start,
// but never past the record's end.
std::size_t firstFieldStart(RecordView record);

// The keywords in entry order, quoted, wrapped with the ContinuationIndent.
void writeKeywordLine(TextSink& sink, const KeywordList& keywords);

// One field by the printer's chunk rule; returns the position after the comma or CR that ended it
// (or the record's length when the record ran out first). A lead byte whose second half would be
// the record's CR, or is not in the record at all, is not printed.
std::size_t printField(TextSink& sink, RecordView record, std::size_t position);

// The whole printed record: the keyword heading and line, an empty line, the labelled fields (the
// summary only when `showSummary`), two empty lines.
void writePrintedRecord(TextSink& sink, const KeywordList& keywords, bool showSummary,
                        RecordView record);

}  // namespace mokuji
