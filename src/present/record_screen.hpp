// The record screen: the keyword line and the labelled, wrapped fields of one hit.
//
// Also the pieces the printed record shares with the screen: the keyword line rule, the labels and
// where the record ends. A record ends at its first CR or at the last byte read, whichever comes
// first; no walk over it ever looks further, so bytes an earlier read left in the window are never
// shown or printed. Fields missing before that end are shown and printed empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/messages.hpp"
#include "dialogue/keyword_list.hpp"

namespace mokuji {

// A record as it lies at the start of the ReadWindow: only the bytes that were actually read.
struct RecordView {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

enum class Output : std::uint8_t { Screen, Printer };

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

// The keywords in entry order, quoted, wrapped with the ContinuationIndent; to the screen or the
// printer by the same rule. Returns false when a printer write failed (the screen never fails).
bool writeKeywordLine(Console& console, const KeywordList& keywords, Output output);

// Draws the whole screen for the record.
void showRecord(Console& console, const KeywordList& keywords, bool showSummary, RecordView record);

// Writes one field to the screen from `position`; returns the position after the comma or CR that
// ended it (or the record's length when the record ran out first).
std::size_t writeField(Console& console, RecordView record, std::size_t position);

}  // namespace mokuji
