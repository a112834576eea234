// Browsing the hits one record per screen, and printing the record on the screen.
//
// The BrowseCursor is a HitTable position. Moving past either end only warns: the window and the
// screen keep the record last read, which is again the cursor's. Printing sends only the fixed
// printer pieces, the keyword bytes and the field chunks, one print job per record, and never
// writes to the screen until the redraw.
#include "present/browse.hpp"

namespace mokuji {

namespace {

// The marks of the record's keywords, or none when the screen shows no colour.
const MatchMarks* marksFor(const BrowseContext& context, RecordView record) {
  if (context.highlight == nullptr || !context.console.screenTraits().colour) return nullptr;
  markKeywords(context.keywords, record, context.highlight->marker, context.highlight->marks);
  return &context.highlight->marks;
}

}  // namespace

void browseHits(const BrowseContext& context) {
  if (context.hits.hitCount() == 0) return;  // nothing to show; the dialogue never browses this
  Console& console = context.console;
  HitTable::Position cursor = context.hits.first();
  RecordView record{context.window.bytes, 0};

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
      record.length = readHitRecord(console.platform(), context.dataFile,
                                    context.hits.entry(cursor), context.window);
      showRecord(console, context.keywords, context.showSummary, record, marksFor(context, record));
    }
    console.printMessage(msg::kBrowseMenu);
    showPlace(console, static_cast<std::size_t>(cursor) + 1, context.hits.hitCount());

    const HitTable::Position last = context.hits.hitCount() - 1;
    for (;;) {
      const Key key = console.getKeyOrSpecial();
      if (key.isEnter() || key.is('N') || key.special == SpecialKey::Down ||
          key.special == SpecialKey::PageDown) {
        cursor = context.hits.next(cursor);
        break;
      }
      if (key.is('B') || key.special == SpecialKey::Up || key.special == SpecialKey::PageUp) {
        cursor = context.hits.previous(cursor);
        break;
      }
      // Home and End on the hit they go to warn as b and n would there.
      if (key.special == SpecialKey::Home) {
        cursor =
            cursor == context.hits.first() ? context.hits.previous(cursor) : context.hits.first();
        break;
      }
      if (key.special == SpecialKey::End) {
        cursor = cursor == last ? context.hits.next(cursor) : last;
        break;
      }
      if (key.is('P')) {
        printRecord(context, record, cursor);
        continue;
      }
      if (key.is('E') || key.is('Q')) return;
    }
  }
}

void printRecord(const BrowseContext& context, RecordView record, HitTable::Position shown) {
  Console& console = context.console;
  console.beginPrintJob();
  PrinterSink printer(console);
  writePrintedRecord(printer, context.keywords, context.showSummary, record);
  const bool jobDone = console.endPrintJob();

  // The redraw also covers whatever the platform may have said about its printer.
  showRecord(console, context.keywords, context.showSummary, record, marksFor(context, record));
  console.printMessage(msg::kBrowseMenu);
  showPlace(console, static_cast<std::size_t>(shown) + 1, context.hits.hitCount());
  if (!printer.firstAccepted() || !jobDone) {
    console.printMessage(msg::kPrintFailed);
    console.putChar(kBEL);
  }
}

}  // namespace mokuji
