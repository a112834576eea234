// The layout a record shares between the screen, the printer and the batch search: the keyword
// line rule, the labels and the printed record.
//
// Nothing here reaches a Console: the pieces go to a TextSink, so the printed layout can be
// written anywhere (the printer while browsing, standard output in a batch search). The fields
// come from the record's one split (index/record.hpp); a field the record lacks is shown and
// printed empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/messages.hpp"
#include "index/record.hpp"
#include "platform/platform.hpp"
#include "search/keyword_list.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// Where the pieces of a keyword line or a printed record go: the program's fixed texts, and
// keyword or record bytes (data, which may hold any byte, in the index's encoding: the sink is
// made for it). A sink that takes data of both encodings (a reading list's, whose heading is the
// program's Shift-JIS and whose records may be UTF-8) is told the kind of the data that follows;
// the others need not listen.
class TextSink {
 public:
  virtual void piece(std::string_view text) = 0;
  virtual void data(const std::uint8_t* bytes, std::size_t count) = 0;
  virtual void dataKind(OutputKind kind) { (void)kind; }

 protected:
  ~TextSink() = default;
};

// Field line width: a line holds 58 columns (59 when a two-column character crosses the limit).
inline constexpr std::size_t kFieldLineBytes = 58;
// Keyword line: a keyword that brings the width to this or more starts a continuation line.
inline constexpr std::size_t kKeywordLineWrap = 60;

// The labels in field order; the last one (the summary) only for the periodicals that show it.
inline constexpr std::string_view kFieldLabels[] = {
    msg::kLabelYear,     msg::kLabelIssue,  msg::kLabelMainTitle,
    msg::kLabelSubtitle, msg::kLabelKind,   msg::kLabelFirstPage,
    msg::kLabelPages,    msg::kLabelAuthor, msg::kLabelSummary,
};
static_assert(std::size(kFieldLabels) == kRecordFields);

constexpr std::size_t fieldsShown(bool showSummary) {
  return showSummary ? kSummaryFieldIndex + 1 : kSummaryFieldIndex;
}

// The keywords in entry order, quoted, wrapped with the ContinuationIndent; each in the encoding
// of the index text.
void writeKeywordLine(TextSink& sink, const KeywordList& keywords, const IndexText& text);

// Field i by the printer's chunk rule: lines of kFieldLineBytes columns, each continuation after
// the indent, then CR LF. A lone lead byte at the field's end is not printed (the printer would
// take the line end as its second half).
void printField(TextSink& sink, const IndexText& text, const RecordFields& record, std::size_t i);

// The labelled fields alone (the summary only when `showSummary`), each ending in CR LF.
void writePrintedFields(TextSink& sink, const IndexText& text, bool showSummary,
                        const RecordFields& record);

// The whole printed record: the keyword heading and line, an empty line, the labelled fields (the
// summary only when `showSummary`), two empty lines.
void writePrintedRecord(TextSink& sink, const IndexText& text, const KeywordList& keywords,
                        bool showSummary, const RecordFields& record);

}  // namespace mokuji
