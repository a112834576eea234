// The record screen: the keyword line and the labelled, wrapped fields of one hit, and the sinks
// that send the shared layout's pieces to the screen or the printer through the Console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/messages.hpp"
#include "index/record.hpp"
#include "match/match_marks.hpp"
#include "present/record_layout.hpp"
#include "search/keyword_list.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// The layout's pieces on the screen: fixed texts as messages, keyword and record bytes as data
// (of the kind the index text's encoding makes them, dataKind).
class ScreenSink final : public TextSink {
 public:
  explicit ScreenSink(Console& console, OutputKind kind = OutputKind::Data)
      : console_(console), kind_(kind) {}
  void piece(std::string_view text) override { console_.printMessage(text); }
  void data(const std::uint8_t* bytes, std::size_t count) override {
    (void)console_.writeBytes(kConsoleHandle, bytes, count, kind_);  // the console never fails
  }

 private:
  Console& console_;
  OutputKind kind_;
};

// The layout's pieces to the printer. The first write is judged: when it fails, nothing more is
// sent. The results of the writes after it are only noted; the job's own result covers them.
class PrinterSink final : public TextSink {
 public:
  explicit PrinterSink(Console& console, OutputKind kind = OutputKind::Data)
      : console_(console), kind_(kind) {}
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
  OutputKind kind_;
  std::size_t writes_ = 0;
  bool firstAccepted_ = false;
  bool allAccepted_ = true;
};

// What the record screen shows of one record: the record's split and the keywords of the search.
struct ShownRecord {
  const IndexText& text;
  const RecordFields& record;
  const KeywordList& keywords;
  bool showSummary;
  // Marks of the record's bytes to show in reverse video; none: nothing is marked.
  const MatchMarks* marks = nullptr;
};

// Draws the whole screen for the record. The keyword line is never marked.
void showRecord(Console& console, const ShownRecord& shown);

// Writes field i to the screen: its characters in lines of kFieldLineBytes columns, each
// continuation after the ContinuationIndent. A field that ends at the record's line end shows the
// line end as a CR counted as a column of its last line (as the second half of a lone lead byte
// when there is one), then the LF; any other field ends with CR LF. A run of marked characters is
// shown between SGR 7 and SGR 27, which take no place on the line: the mark is closed before a
// wrap's line break (and opened again after the indent) and before the field's line end.
void writeField(Console& console, const IndexText& text, const RecordFields& record, std::size_t i,
                const MatchMarks* marks = nullptr);

// On a terminal, the hit's place among the hits ("３／２９") at the right of line 1, which no
// screen uses otherwise, with the cursor put back after the browse menu. Through a pipe, and on a
// terminal too small for the screens, nothing.
void showPlace(Console& console, std::size_t place, std::size_t count);

// Marks the matches of the keywords (each by its own mode) in the record, for showRecord.
void markKeywords(const KeywordList& keywords, const IndexText& text, const RecordFields& record,
                  KeywordMarker& marker, MatchMarks& marks);

}  // namespace mokuji
