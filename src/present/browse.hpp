// Browsing the hits: the record screen one hit at a time (a long record a part at a time), the
// hit list on a terminal, and printing a hit's record.
#pragma once

#include <algorithm>
#include <optional>

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/index_watch.hpp"
#include "index/read_window.hpp"
#include "index/record.hpp"
#include "present/record_screen.hpp"
#include "present/screen_layout.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// Fixed storage for marking the keywords in the shown record. Whoever browses gives the marker
// the search's alternatives first (setMarkerQuery).
struct RecordHighlight {
  KeywordMarker marker;
  MatchMarks marks;
};

struct BrowseContext {
  Console& console;
  const IndexText& text;
  int dataFile;
  const HitTable& hits;
  // The file as the hits were found in it: every record read back and every print is checked
  // against it.
  const IndexWatch& watch;
  ReadWindow& window;
  const KeywordList& keywords;
  bool showSummary;
  // When the screen has colour, the keywords are marked with this storage; none: never marked.
  RecordHighlight* highlight = nullptr;
  // The file's periodical, for a printed list's heading; none: the heading names none.
  const Periodical* periodical = nullptr;
};

// Where browsing begins: the first hit on the record screen, or, on a terminal, the hit list.
enum class BrowseStart : std::uint8_t { Record, List };

enum class BrowseEnd : std::uint8_t {
  Done,         // the key e (or q)
  InputEnded,   // the input ended (or a signal is ending the program)
  FileChanged,  // the data file is no longer as the hits were found in it
};

// Runs until the key e (or q), the end of the input, or a record read back or a print that finds
// the file changed (nothing of it is shown or printed). The table holds at least one hit.
// Browsing ended from the hit list leaves a cleared screen, so that what follows stands on a
// screen of its own.
[[nodiscard]] BrowseEnd browseHits(const BrowseContext& context,
                                   BrowseStart start = BrowseStart::Record);

// Draws part `part` of the record screen for the hit `shown` (the record's split in `record`) in
// the layout: the record, the menu line (with the more note when a part follows) and the place.
RecordPart showHit(const BrowseContext& context, const RecordFields& record,
                   HitTable::Position shown, const ScreenLayout& layout, std::size_t part);

// Prints the record shown, then redraws the screen (the part `part`, laid out for the size the
// terminal has then; the part drawn is returned), the menu line and the place of the
// hit `shown` among the hits. Says on the warning line when the print failed and on the last line
// why; after the first print through a print system that cannot lay out Japanese text, says so on
// the last line. Returns nothing, with nothing printed or drawn, when the data file has changed
// since its scan.
[[nodiscard]] std::optional<RecordPart> printRecord(const BrowseContext& context,
                                                    const RecordFields& record,
                                                    HitTable::Position shown, std::size_t part = 0);

// One print job for the record: whether its first write went through, and how the job ended.
// The platform shows its wait notes at `waitCell` if the job keeps the program waiting. Nothing is
// printed when the data file has changed since its scan (fileChanged).
struct PrintOutcome {
  bool fileChanged = false;
  bool accepted = false;
  PrintResult job;

  bool ok() const { return !fileChanged && accepted && job.ok(); }
};
PrintOutcome sendToPrinter(const BrowseContext& context, const RecordFields& record,
                           ScreenCell waitCell);

// The print wait notes placed at a cell, the command's and the file's or device's; they must
// outlive the job they are given to.
class PrintNotes {
 public:
  explicit PrintNotes(ScreenCell cell);
  // `title` (Shift-JIS, or UTF-8 when `kind` is Utf8Data) names the job in the print system's
  // queue.
  void beginJob(Console& console, std::string_view title,
                OutputKind kind = OutputKind::Data) const {
    console.beginPrintJob(command_.view(), printer_.view(), title, kind);
  }

 private:
  static constexpr std::size_t kTextRoom =
      std::max(msg::kPrintWaitingPieces[0].text.size(), msg::kPrinterWaitingPieces[0].text.size());
  struct Placed {
    Placed(ScreenCell cell, std::string_view text);
    std::string_view view() const { return std::string_view(bytes, length); }
    char bytes[Console::kCursorSequenceBytes + kTextRoom];
    std::size_t length = 0;
  };
  Placed command_;
  Placed printer_;
};

// After a print job: the record's part `part` drawn again for the hit `shown` in the layout, as
// printRecord leaves it, with the warning and last lines the job's end calls for; the part drawn.
RecordPart showAfterPrint(const BrowseContext& context, const RecordFields& record,
                          HitTable::Position shown, const ScreenLayout& layout, std::size_t part,
                          const PrintOutcome& printed);

// Writes the last line for a failed print, where the layout puts it, short of the last column: the
// printer's own words when it gave some (cut after a word and ended by an ellipsis when they are
// longer than the line), else the failure's fixed text.
void showPrintFailure(Console& console, const ScreenLayout& layout, const PrintResult& job);
// On a terminal, after a print that went through, the note of the last line, where the cursor
// stands, in at most `columns` columns: that the job made the printer's file, or what the print
// command said of the job on its standard output (lp's request id), or that the job went.
void writePrintNote(Console& console, const PrintResult& job, std::size_t columns);
// The reason alone, where the cursor stands, in at most `columns` columns.
void writePrintReason(Console& console, const PrintResult& job, std::size_t columns);

}  // namespace mokuji
