// The record screen: the keyword line and the labelled, wrapped fields of one hit, and the sinks
// that send the shared layout's pieces to the screen or the printer through the Console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/messages.hpp"
#include "index/hit_table.hpp"
#include "index/record.hpp"
#include "match/match_marks.hpp"
#include "present/record_layout.hpp"
#include "present/screen_layout.hpp"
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
  void dataKind(OutputKind kind) override { kind_ = kind; }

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

// Draws the whole screen for the record, laid out for 80 x 24, however tall it is. The keyword
// line is never marked.
void showRecord(Console& console, const ShownRecord& shown);

// A record on the screen of a layout. The fields' lines, as one long screen would have them from
// row 6, are cut into parts of the rows the layout has for them; a record that fits, and every
// record on a layout without such a limit, is one part, drawn as showRecord draws it.
struct RecordPart {
  std::size_t part = 0;   // the part drawn, 0 the first
  std::size_t parts = 1;  // the record's parts in the layout
  // Where in the record the text of the part's first line begins.
  std::size_t topOffset = 0;

  bool last() const { return part + 1 >= parts; }
};

// The record's parts in the layout, and the part whose lines hold the record's text at `offset`.
RecordPart partHolding(const ShownRecord& shown, const ScreenLayout& layout, std::size_t offset);

// Draws the part (the last when there are fewer): ED, the keyword line, the part's lines of fields
// from row 6. A part that is not the whole record ends at the row above the warning line, so that
// nothing scrolls; the record whole ends as showRecord's does.
RecordPart showRecordPart(Console& console, const ShownRecord& shown, const ScreenLayout& layout,
                          std::size_t part);

// Writes field i to the screen: its characters in lines of `lineBytes` columns, each continuation
// after the ContinuationIndent. A field that ends at the record's line end shows the line end as a
// CR counted as a column of its last line (as the second half of a lone lead byte when there is
// one), then the LF; any other field ends with CR LF. A run of marked characters is shown between
// SGR 7 and SGR 27, which take no place on the line: the mark is closed before a wrap's line break
// (and opened again after the indent) and before the field's line end.
void writeField(Console& console, const IndexText& text, const RecordFields& record, std::size_t i,
                const MatchMarks* marks = nullptr, std::size_t lineBytes = kFieldLineBytes);

// The menu line of the record screen, where the layout puts it, and beside it, when `more`, the
// note that Space shows the rest of the record.
void showMenu(Console& console, const ScreenLayout& layout, bool more);

// The total of the hits as the place and the hit list's header give it, and the columns it
// takes: the one place that says how the total is shown. A full table's total is followed by a
// plus ("１００００＋"): the scan stopped there.
unsigned hitTotalColumns(const HitTable& hits);
void writeHitTotal(Console& console, const HitTable& hits);
// The columns of "place／total", and "place／total" where the cursor stands.
unsigned placeColumns(std::size_t place, const HitTable& hits);
void writePlace(Console& console, std::size_t place, const HitTable& hits);

// On a terminal, the hit's place among the hits ("３／２９") at the right of line 1, which no
// screen uses otherwise, ending in the layout's last column, with the cursor put back after the
// browse menu. Through a pipe, and on a terminal too small for the screens, nothing.
void showPlace(Console& console, const ScreenLayout& layout, std::size_t place,
               const HitTable& hits);

}  // namespace mokuji
