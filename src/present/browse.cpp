// Browsing the hits one record per screen, and printing the record on the screen.
//
// The BrowseCursor is a HitTable position. Moving past either end only warns: the window and the
// screen keep the record last read, which is again the cursor's. Printing sends only the fixed
// printer pieces, the keyword bytes and the field chunks, one print job per record, and never
// writes to the screen until the redraw.
#include "present/browse.hpp"

#include "present/browse_keys.hpp"

namespace mokuji {

namespace {

// The marks of the record's keywords, or none when the screen shows no colour.
const MatchMarks* marksFor(const BrowseContext& context, const RecordFields& record) {
  if (context.highlight == nullptr || !context.console.screenTraits().colour) return nullptr;
  markKeywords(context.keywords, context.text, record, context.highlight->marker,
               context.highlight->marks);
  return &context.highlight->marks;
}

void show(const BrowseContext& context, const RecordFields& record) {
  showRecord(context.console, ShownRecord{context.text, record, context.keywords,
                                          context.showSummary, marksFor(context, record)});
}

}  // namespace

bool browseHits(const BrowseContext& context) {
  if (context.hits.hitCount() == 0)
    return true;  // nothing to show; the dialogue never browses this
  Console& console = context.console;
  HitTable::Position cursor = context.hits.first();
  RecordFields record =
      splitRecord(context.text, RecordView{context.window.bytes, 0}, context.lineEnd);

  for (;;) {
    // Only the test below ever sees the cursor outside the table, and it moves it back at once.
    if (context.hits.isBeforeFirst(cursor)) {
      cursor = context.hits.next(cursor);
      console.printMessage(msg::kFirstRecordWarning);
      console.putChar(kBEL);
    } else if (context.hits.isEnd(cursor)) {
      cursor = context.hits.previous(cursor);
      console.printMessage(msg::kLastRecordWarning);
      console.putChar(kBEL);
    } else {
      const std::size_t got =
          readHitRecord(console.platform(), context.dataFile, context.hits.entry(cursor),
                        context.window, context.lineEnd);
      record = splitRecord(context.text, RecordView{context.window.bytes, got}, context.lineEnd);
      show(context, record);
    }
    console.printMessage(msg::kBrowseMenu);
    showPlace(console, static_cast<std::size_t>(cursor) + 1, context.hits.hitCount());

    const HitTable::Position last = context.hits.hitCount() - 1;
    bool moved = false;
    while (!moved) {
      const KeyEvent key = console.getKeyOrSpecial();
      if (key.ends()) return false;
      switch (browseAction(key)) {
        case BrowseAction::None:
          break;  // ignored without any output
        case BrowseAction::Next:
          cursor = context.hits.next(cursor);
          moved = true;
          break;
        case BrowseAction::Previous:
          cursor = context.hits.previous(cursor);
          moved = true;
          break;
        // Home and End on the hit they go to warn as b and n would there.
        case BrowseAction::First:
          cursor =
              cursor == context.hits.first() ? context.hits.previous(cursor) : context.hits.first();
          moved = true;
          break;
        case BrowseAction::Last:
          cursor = cursor == last ? context.hits.next(cursor) : last;
          moved = true;
          break;
        case BrowseAction::Print:
          printRecord(context, record, cursor);
          break;
        case BrowseAction::End:
          return true;
      }
    }
  }
}

void printRecord(const BrowseContext& context, const RecordFields& record,
                 HitTable::Position shown) {
  Console& console = context.console;
  console.beginPrintJob(msg::kPrintWaiting);
  PrinterSink printer(console, dataKind(context.text));
  writePrintedRecord(printer, context.text, context.keywords, context.showSummary, record);
  const PrintResult job = console.endPrintJob();

  // The redraw also covers whatever the platform showed while it waited for its printer.
  show(context, record);
  console.printMessage(msg::kBrowseMenu);
  showPlace(console, static_cast<std::size_t>(shown) + 1, context.hits.hitCount());
  if (!printer.firstAccepted() || !job.ok()) {
    console.printMessage(msg::kPrintFailed);
    console.putChar(kBEL);
    if (!job.ok()) showPrintFailure(console, job);
  } else if (job.converterMissing) {
    console.printMessage(msg::kConverterMissing);
  }
}

void showPrintFailure(Console& console, const PrintResult& job) {
  console.printMessage(msg::kPrintReasonLine);
  // A time limit or a key ended the command: whatever it said before that is not the reason.
  if (job.failure == PrintFailure::TimedOut) {
    console.printMessage(msg::kReasonTimedOut);
    return;
  }
  if (job.failure == PrintFailure::Cancelled) {
    console.printMessage(msg::kReasonCancelled);
    return;
  }
  if (job.detailLength > 0) {
    // Columns are bytes in Shift-JIS; a two-byte character that would cross the limit is left
    // out whole.
    std::size_t length = 0;
    while (length < job.detailLength) {
      const std::size_t next = length + (isLeadByte(job.detail[length]) ? 2 : 1);
      if (next > kReasonColumns || next > job.detailLength) break;
      length = next;
    }
    (void)console.writeBytes(kConsoleHandle, job.detail, length);  // the console never fails
    return;
  }
  switch (job.failure) {
    case PrintFailure::NoPrinter:
      console.printMessage(msg::kReasonNoPrinter);
      return;
    case PrintFailure::NotOpened:
      console.printMessage(msg::kReasonNotOpened);
      return;
    case PrintFailure::NotWritten:
      console.printMessage(msg::kReasonNotWritten);
      return;
    case PrintFailure::NotStarted:
      console.printMessage(msg::kReasonNotStarted);
      return;
    case PrintFailure::NotAllRead:
      console.printMessage(msg::kReasonNotAllRead);
      return;
    case PrintFailure::ExitStatus:
    case PrintFailure::Signal: {
      console.printMessage(job.failure == PrintFailure::ExitStatus ? msg::kReasonExitStatus
                                                                   : msg::kReasonSignal);
      std::uint8_t digits[12];
      std::size_t count = 0;
      unsigned value = job.number < 0 ? 0u : static_cast<unsigned>(job.number);
      do {
        digits[sizeof digits - 1 - count++] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
      } while (value > 0 && count < sizeof digits);
      (void)console.writeBytes(kConsoleHandle, digits + sizeof digits - count, count);
      console.printMessage(msg::kReasonNumberTail);
      return;
    }
    case PrintFailure::None:
    case PrintFailure::TimedOut:
    case PrintFailure::Cancelled:
    case PrintFailure::Interrupted:
      return;
  }
}

}  // namespace mokuji
