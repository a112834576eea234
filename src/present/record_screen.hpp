// The record screen: the keyword line and the labelled, wrapped fields of one hit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.hpp"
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

// The keywords in entry order, quoted, wrapped with the ContinuationIndent; to the screen or the
// printer by the same rule. Returns false when a printer write failed (the screen never fails).
bool writeKeywordLine(Console& console, const KeywordList& keywords, Output output);

// Draws the whole screen for the record.
void showRecord(Console& console, const KeywordList& keywords, bool showSummary,
                RecordView record);

// Writes one field to the screen from `position`; returns the position after the comma or CR that
// ended it (or the record's length when the record ran out first).
std::size_t writeField(Console& console, RecordView record, std::size_t position);

}  // namespace mokuji
