// Browsing the hits one record per screen, and printing the record on the screen.
//
// The BrowseCursor is a HitTable position. Moving past either end only warns: the window and the
// screen keep the record last read, which is again the cursor's. Printing sends only the fixed
// printer pieces, the keyword bytes and the field chunks, one print job per record, and never
// writes to the screen until the redraw.
#include "present/browse.hpp"

namespace mokuji {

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
      record.length =
          readHitRecord(console, context.dataFile, context.hits.entry(cursor), context.window);
      showRecord(console, context.keywords, context.showSummary, record);
    }
    console.printMessage(msg::kBrowseMenu);

    for (;;) {
      const Key key = console.getKey();
      if (key.isEnter() || key.is('N')) {
        cursor = context.hits.next(cursor);
        break;
      }
      if (key.is('B')) {
        cursor = context.hits.previous(cursor);
        break;
      }
      if (key.is('P')) {
        printRecord(context, record);
        continue;
      }
      if (key.is('E')) return;
    }
  }
}

void printRecord(const BrowseContext& context, RecordView record) {
  Console& console = context.console;
  const RecordView shown = throughRecordEnd(record);

  console.beginPrintJob();
  // Only the first write is judged; the job's own result covers the writes after it.
  const bool accepted = console.printToPrinter(msg::kKeywordHeading);
  if (accepted) {
    writeKeywordLine(console, context.keywords, Output::Printer);
    console.printToPrinter(msg::kCrLf);
    console.printToPrinter(msg::kCrLf);
    std::size_t position = firstFieldStart(shown);
    for (std::size_t field = 0; field < fieldsShown(context.showSummary); ++field) {
      console.printToPrinter(kFieldLabels[field]);
      position = printField(console, shown, position);
    }
    console.printToPrinter(msg::kCrLfCrLf);
  }
  const bool jobDone = console.endPrintJob();

  // The redraw also covers whatever the platform may have said about its printer.
  showRecord(console, context.keywords, context.showSummary, record);
  console.printMessage(msg::kBrowseMenu);
  if (!accepted || !jobDone) {
    console.printMessage(msg::kPrintFailed);
    console.putChar(kBEL);
  }
}

std::size_t printField(Console& console, RecordView record, std::size_t position) {
  // The chunk is the part of the field not yet sent; its byte count is `count`.
  std::size_t chunk = position;
  std::size_t count = 0;
  while (position < record.length) {
    const std::uint8_t b = record.bytes[position];
    if (b == ',' || b == kCR) {
      ++position;
      break;
    }
    if (isLeadByte(b)) {
      // A lead byte without its second half in the record (the record's CR comes next, or nothing
      // does) is not printed: the printer would take the CR as its second half. The field ends.
      if (position + 1 == record.length) {
        ++position;
        break;
      }
      if (record.bytes[position + 1] == kCR) {
        position += 2;
        break;
      }
      position += 2;
      count += 2;
    } else {
      ++position;
      ++count;
    }
    if (count >= kFieldLineBytes) {
      console.writeBytes(kPrinterHandle, record.bytes + chunk, count);
      console.printToPrinter(msg::kCrLf);
      console.printToPrinter(msg::kIndentSpaces);
      chunk = position;
      count = 0;
    }
  }
  if (count > 0) console.writeBytes(kPrinterHandle, record.bytes + chunk, count);
  console.printToPrinter(msg::kCrLf);
  return position;
}

}  // namespace mokuji
