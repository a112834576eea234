// The record screen: the keyword line and the labelled, wrapped fields of one hit, and the sinks
// that send the shared layout's pieces to the screen or the printer through the Console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/messages.hpp"
#include "match/match_marks.hpp"
#include "present/record_layout.hpp"
#include "search/keyword_list.hpp"

namespace mokuji {

enum class Output : std::uint8_t { Screen, Printer };

// The layout's pieces on the screen: fixed texts as messages, keyword and record bytes as data.
class ScreenSink final : public TextSink {
 public:
  explicit ScreenSink(Console& console) : console_(console) {}
  void piece(std::string_view text) override { console_.printMessage(text); }
  void data(const std::uint8_t* bytes, std::size_t count) override {
    (void)console_.writeBytes(kConsoleHandle, bytes, count);  // the console never fails
  }

 private:
  Console& console_;
};

// The layout's pieces to the printer. The first write is judged: when it fails, nothing more is
// sent. The results of the writes after it are only noted; the job's own result covers them.
class PrinterSink final : public TextSink {
 public:
  explicit PrinterSink(Console& console) : console_(console) {}
  void piece(std::string_view text) override;
  void data(const std::uint8_t* bytes, std::size_t count) override;

  // Whether the first write went through.
  bool firstAccepted() const { return writes_ > 0 && firstAccepted_; }
  // Whether every write went through.
  bool allAccepted() const { return allAccepted_; }

 private:
  bool admit();
  void note(bool accepted);

  Console& console_;
  std::size_t writes_ = 0;
  bool firstAccepted_ = false;
  bool allAccepted_ = true;
};

// The keyword line to the screen or the printer by the one rule. Returns false when a printer
// write failed (the screen never fails).
[[nodiscard]] bool writeKeywordLine(Console& console, const KeywordList& keywords, Output output);

// Draws the whole screen for the record. With `marks` (of this record's bytes), the marked bytes
// of the fields are shown in reverse video; the keyword line never is.
void showRecord(Console& console, const KeywordList& keywords, bool showSummary, RecordView record,
                const MatchMarks* marks = nullptr);

// Writes one field to the screen from `position`; returns the position after the comma or CR that
// ended it (or the record's length when the record ran out first). A run of marked characters is
// shown between SGR 7 and SGR 27, which take no place on the line: the mark is closed before a
// wrap's line break (and opened again after the indent) and before the field's line end.
std::size_t writeField(Console& console, RecordView record, std::size_t position,
                       const MatchMarks* marks = nullptr);

// On a terminal, the hit's place among the hits ("３／２９") at the right of line 1, which no
// screen uses otherwise, with the cursor put back after the browse menu. Through a pipe, and on a
// terminal too small for the screens, nothing.
void showPlace(Console& console, std::size_t place, std::size_t count);

// Marks the matches of the keywords (each by its own mode) in the record, for showRecord.
void markKeywords(const KeywordList& keywords, RecordView record, KeywordMarker& marker,
                  MatchMarks& marks);

// One field to the printer by the chunk rule (see the shared layout's printField).
std::size_t printField(Console& console, RecordView record, std::size_t position);

}  // namespace mokuji
