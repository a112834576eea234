// Browsing the hits on the record screen, handing over to the hit list and back, and printing the
// record on the screen.
//
// The BrowseCursor is a HitTable position. Moving past either end only warns: the window and the
// screen keep the record last read, which is again the cursor's. A long record is shown a part at
// a time where the layout says so; every move to another hit shows its first part. Printing sends
// only the fixed printer pieces, the keyword bytes and the field chunks, one print job per record,
// and never writes to the screen until the redraw.
#include "present/browse.hpp"

#include <cstring>

#include "console/bottom_line.hpp"
#include "present/browse_keys.hpp"
#include "present/hit_list.hpp"
#include "present/job_title.hpp"
#include "present/print_list.hpp"
#include "search/query_marks.hpp"

namespace mokuji {

namespace {

// The marks of the record's keywords, or none when the screen shows no colour.
const MatchMarks* marksFor(const BrowseContext& context, const RecordFields& record) {
  if (context.highlight == nullptr || !context.console.screenTraits().colour) return nullptr;
  markRecord(context.highlight->marker, record, context.highlight->marks);
  return &context.highlight->marks;
}

ShownRecord shownOf(const BrowseContext& context, const RecordFields& record,
                    const MatchMarks* marks) {
  return ShownRecord{context.text, record, context.keywords, context.showSummary, marks};
}

ScreenLayout currentLayout(const BrowseContext& context) {
  return layoutFor(context.console.screenTraits());
}

// The record screen of one hit and its keys, until the user leaves it for another screen.
class RecordBrowser {
 public:
  enum class Exit : std::uint8_t { Leave, List, Ended, FileChanged };

  explicit RecordBrowser(const BrowseContext& context) : c_(context), console_(context.console) {}

  // Shows the hit at `cursor` (its first part) and reads keys until the user ends browsing, asks
  // for the list, or the input ends. `cursor` is where the record screen was left.
  Exit run(HitTable::Position& cursor) {
    cursor_ = cursor;
    const Exit exit = showCursorHit() ? keys() : Exit::FileChanged;
    cursor = cursor_;
    return exit;
  }

 private:
  // False, with nothing shown, when the record read back shows the file has changed.
  bool showCursorHit() {
    std::size_t got = 0;
    if (readWatchedRecord(console_.platform(), c_.dataFile, c_.hits.entry(cursor_), c_.window,
                          c_.watch, got) == RecordCheck::Changed) {
      return false;
    }
    record_ = splitRecord(c_.text, RecordView{c_.window.bytes, got}, c_.watch.lineEnd);
    layout_ = currentLayout(c_);
    drawPart(0);
    return true;
  }

  void drawPart(std::size_t part) {
    part_ = showHit(c_, record_, cursor_, layout_, part);
    // Where the part begins is kept for a redraw at another size, as long as parts are shown.
    if (layout_.fieldRows() != 0) top_ = part_.topOffset;
  }

  // The warnings at either end: the screen keeps its record and part.
  void warn(std::span<const msg::Placed> warning) {
    printPlaced(console_, layout_, warning);
    console_.putChar(kBEL);
    showMenu(console_, layout_, !part_.last());
    showPlace(console_, layout_, static_cast<std::size_t>(cursor_) + 1, c_.hits);
  }

  // Moves to another hit, or warns past either end; the test moves the cursor back at once.
  // False when the hit's record shows the file has changed.
  [[nodiscard]] bool moveTo(HitTable::Position to) {
    cursor_ = to;
    if (c_.hits.isBeforeFirst(cursor_)) {
      cursor_ = c_.hits.next(cursor_);
      warn(msg::kFirstRecordWarningPieces);
    } else if (c_.hits.isEnd(cursor_)) {
      cursor_ = c_.hits.previous(cursor_);
      warn(msg::kLastRecordWarningPieces);
    } else {
      return showCursorHit();
    }
    return true;
  }

  Exit keys() {
    const HitTable::Position last = c_.hits.hitCount() - 1;
    for (;;) {
      const KeyEvent key = console_.getKeyOrSpecial();
      if (key.ends()) return Exit::Ended;
      if (key.kind == KeyEvent::Kind::Resize) {
        // The window still holds the record: laid out anew, at the part holding the top line.
        layout_ = currentLayout(c_);
        drawPart(partHolding(shownOf(c_, record_, nullptr), layout_, top_).part);
        continue;
      }
      bool stands = true;  // the file is as the hits were found in it
      switch (browseAction(key, console_.screenTraits().terminal)) {
        case BrowseAction::Next:
          stands = moveTo(c_.hits.next(cursor_));
          break;
        case BrowseAction::Previous:
          stands = moveTo(c_.hits.previous(cursor_));
          break;
        case BrowseAction::NextPart:
          if (part_.last()) {
            stands = moveTo(c_.hits.next(cursor_));
          } else {
            drawPart(part_.part + 1);
          }
          break;
        case BrowseAction::PreviousPart:
          if (part_.part == 0) {
            stands = moveTo(c_.hits.previous(cursor_));
          } else {
            drawPart(part_.part - 1);
          }
          break;
        // Home and End on the hit they go to warn as b and n would there.
        case BrowseAction::First:
          stands = moveTo(cursor_ == c_.hits.first() ? c_.hits.previous(cursor_) : c_.hits.first());
          break;
        case BrowseAction::Last:
          stands = moveTo(cursor_ == last ? c_.hits.next(cursor_) : last);
          break;
        case BrowseAction::Print:
          layout_ = currentLayout(c_);
          if (const auto drawn = printRecord(c_, record_, cursor_, part_.part)) {
            part_ = *drawn;
          } else {
            stands = false;
          }
          break;
        case BrowseAction::PrintAll:
          layout_ = currentLayout(c_);
          if (const auto drawn = printHitList(c_, record_, cursor_, part_.part)) {
            part_ = *drawn;
          } else {
            stands = false;
          }
          break;
        case BrowseAction::List:
          return Exit::List;
        case BrowseAction::Leave:
          // The again question takes the menu line's place; the note beside it goes.
          if (!part_.last()) printPlaced(console_, layout_, msg::kMoreNoteBlankPieces);
          return Exit::Leave;
        default:
          break;  // ignored without any output
      }
      if (!stands) return Exit::FileChanged;
    }
  }

  const BrowseContext& c_;
  Console& console_;
  HitTable::Position cursor_ = 0;
  RecordFields record_;
  ScreenLayout layout_;
  RecordPart part_;
  std::size_t top_ = 0;  // where the part shown begins in the record
};

}  // namespace

BrowseEnd browseHits(const BrowseContext& context, BrowseStart start) {
  if (context.hits.hitCount() == 0)
    return BrowseEnd::Done;  // nothing to show; the dialogue never browses this
  HitTable::Position cursor = context.hits.first();
  ListState list;
  // The list is only a terminal's.
  bool inList = start == BrowseStart::List && context.console.screenTraits().terminal;
  for (;;) {
    if (inList) {
      list.current = cursor;
      switch (runHitList(context, list)) {
        case ListExit::Open:
          cursor = list.current;
          inList = false;
          break;
        case ListExit::Leave:
          return BrowseEnd::Done;
        case ListExit::Ended:
          return BrowseEnd::InputEnded;
        case ListExit::FileChanged:
          return BrowseEnd::FileChanged;
      }
      continue;
    }
    RecordBrowser browser(context);
    switch (browser.run(cursor)) {
      case RecordBrowser::Exit::List:
        inList = true;
        break;
      case RecordBrowser::Exit::Leave:
        return BrowseEnd::Done;
      case RecordBrowser::Exit::Ended:
        return BrowseEnd::InputEnded;
      case RecordBrowser::Exit::FileChanged:
        return BrowseEnd::FileChanged;
    }
  }
}

RecordPart showHit(const BrowseContext& context, const RecordFields& record,
                   HitTable::Position shown, const ScreenLayout& layout, std::size_t part) {
  Console& console = context.console;
  const RecordPart drawn =
      showRecordPart(console, shownOf(context, record, marksFor(context, record)), layout, part);
  showMenu(console, layout, !drawn.last());
  showPlace(console, layout, static_cast<std::size_t>(shown) + 1, context.hits);
  return drawn;
}

PrintOutcome sendToPrinter(const BrowseContext& context, const RecordFields& record,
                           ScreenCell waitCell) {
  Console& console = context.console;
  PrintOutcome outcome;
  if (!stillAsScanned(console.platform(), context.dataFile, context.watch)) {
    outcome.fileChanged = true;
    return outcome;
  }
  // The wait notes where the layout wants them; they must last as long as the job.
  const PrintNotes notes(waitCell);
  const JobTitle title = recordJobTitle(context.text, context.periodical, record);
  notes.beginJob(console, title.view(), title.kind);
  PrinterSink printer(console, dataKind(context.text));
  writePrintedRecord(printer, context.text, context.keywords, context.showSummary, record);
  outcome.job = console.endPrintJob();
  outcome.accepted = printer.firstAccepted();
  return outcome;
}

std::optional<RecordPart> printRecord(const BrowseContext& context, const RecordFields& record,
                                      HitTable::Position shown, std::size_t part) {
  const ScreenLayout layout = currentLayout(context);
  const PrintOutcome printed =
      sendToPrinter(context, record, layout.at(msg::kPrintWaitingPieces[0].cell));
  if (printed.fileChanged) return std::nullopt;
  return showAfterPrint(context, record, shown, layout, part, printed);
}

PrintNotes::PrintNotes(ScreenCell cell)
    : command_(cell, msg::kPrintWaitingPieces[0].text),
      printer_(cell, msg::kPrinterWaitingPieces[0].text) {}

PrintNotes::Placed::Placed(ScreenCell cell, std::string_view text) {
  length = Console::cursorSequence(cell, reinterpret_cast<std::uint8_t*>(bytes));
  std::memcpy(bytes + length, text.data(), text.size());
  length += text.size();
}

RecordPart showAfterPrint(const BrowseContext& context, const RecordFields& record,
                          HitTable::Position shown, const ScreenLayout& layout, std::size_t part,
                          const PrintOutcome& printed) {
  Console& console = context.console;
  // The redraw also covers whatever the platform showed while it waited for its printer.
  const RecordPart drawn = showHit(context, record, shown, layout, part);
  if (!printed.ok()) {
    printPlaced(console, layout, msg::kPrintFailedPieces);
    console.putChar(kBEL);
    if (!printed.job.ok()) showPrintFailure(console, layout, printed.job);
  } else if (printed.job.converterMissing) {
    printPlaced(console, layout, msg::kConverterMissingPieces);
  } else if (console.screenTraits().terminal) {
    printPlaced(console, layout, msg::kPrintReasonLinePieces);
    writePrintNote(console, printed.job, layout.lastColumn());
  }
  return drawn;
}

void writePrintNote(Console& console, const PrintResult& job, std::size_t columns) {
  if (job.madeFile) {
    printWithin(console, msg::kPrintMadeFile, columns);
    return;
  }
  if (job.toldLength == 0) {
    printWithin(console, msg::kPrintSent, columns);
    return;
  }
  const std::size_t left = columns - printWithin(console, msg::kPrintSentSaid, columns);
  writeFitted(console, OutsideText{job.told, job.toldLength}, left);
}

void showPrintFailure(Console& console, const ScreenLayout& layout, const PrintResult& job) {
  printPlaced(console, layout, msg::kPrintReasonLinePieces);
  // The line never reaches the last column, so that the terminal neither wraps nor scrolls.
  writePrintReason(console, job, layout.lastColumn());
}

void writePrintReason(Console& console, const PrintResult& job, std::size_t columns) {
  // A time limit or a key ended the command: whatever it said before that is not the reason.
  if (job.failure == PrintFailure::TimedOut) {
    printWithin(console, msg::kReasonTimedOut, columns);
    return;
  }
  if (job.failure == PrintFailure::NotTaken) {
    printWithin(console, msg::kReasonNotTaken, columns);
    return;
  }
  if (job.failure == PrintFailure::Cancelled) {
    printWithin(console, msg::kReasonCancelled, columns);
    return;
  }
  // The cause of what lp said ("No default destination", say) is the scheduler.
  if (job.failure == PrintFailure::SchedulerDown) {
    printWithin(console, msg::kReasonSchedulerDown, columns);
    return;
  }
  if (job.detailLength > 0) {
    writeFitted(console, OutsideText{job.detail, job.detailLength}, columns);
    return;
  }
  switch (job.failure) {
    case PrintFailure::NoPrinter:
      printWithin(console, msg::kReasonNoPrinter, columns);
      return;
    case PrintFailure::NotOpened:
      printWithin(console, msg::kReasonNotOpened, columns);
      return;
    case PrintFailure::NotWritten:
      printWithin(console, msg::kReasonNotWritten, columns);
      return;
    case PrintFailure::NotStarted:
      printWithin(console, msg::kReasonNotStarted, columns);
      return;
    case PrintFailure::NotAllRead:
      printWithin(console, msg::kReasonNotAllRead, columns);
      return;
    case PrintFailure::ExitStatus:
    case PrintFailure::Signal: {
      std::size_t left = columns;
      left -= printWithin(
          console,
          job.failure == PrintFailure::ExitStatus ? msg::kReasonExitStatus : msg::kReasonSignal,
          left);
      std::uint8_t digits[12];
      std::size_t count = 0;
      unsigned value = job.number < 0 ? 0u : static_cast<unsigned>(job.number);
      do {
        digits[sizeof digits - 1 - count++] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
      } while (value > 0 && count < sizeof digits);
      if (count > left) count = 0;
      (void)console.writeBytes(kConsoleHandle, digits + sizeof digits - count, count);
      left -= count;
      printWithin(console, msg::kReasonNumberTail, left);
      return;
    }
    case PrintFailure::None:
    case PrintFailure::SchedulerDown:
    case PrintFailure::TimedOut:
    case PrintFailure::NotTaken:
    case PrintFailure::Cancelled:
    case PrintFailure::Interrupted:
      return;
  }
}

}  // namespace mokuji
