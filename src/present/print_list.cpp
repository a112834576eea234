// The record screen's list of every hit, as one print job.
#include "present/print_list.hpp"

#include "platform/clock.hpp"
#include "present/job_title.hpp"
#include "present/reading_list.hpp"
#include "text/limits.hpp"

namespace mokuji {

// Prints every hit as one job, then brings the screen back to the record it was showing. Records
// pass one at a time from the data file through the context's window into the reading list, which
// lays out pages and sends them to the printer sink. The window is shared with the screen, so the
// shown record is read again once the job has ended.
std::optional<RecordPart> printHitList(const BrowseContext& context, RecordFields& record,
                                       HitTable::Position shown, std::size_t part) {
  Console& console = context.console;
  const HitTable& hits = context.hits;
  // The hits' offsets hold only for the file as it was scanned.
  if (!stillAsScanned(console.platform(), context.dataFile, context.watch)) return std::nullopt;
  const ScreenLayout layout = layoutFor(console.screenTraits());
  const PrintNotes notes(layout.at(msg::kPrintWaitingPieces[0].cell));
  const JobTitle title = listJobTitle(context.keywords, hits.hitCount(), context.text);
  notes.beginJob(console, title.view(), title.kind);
  PrinterSink printer(console);
  ReadingList list(printer, context.text, context.keywords);
  char date[kDateLength + 1];
  localDate(date);
  ListHeading heading;
  if (context.periodical != nullptr) heading.title = periodicalTitle(*context.periodical);
  heading.count = hits.hitCount();
  // A count equal to the capacity already counts as capped, since a full table cannot tell whether
  // more hits followed.
  heading.capped = hits.hitCount() >= kHitTableCapacity;
  heading.date = std::string_view(date, kDateLength);
  list.heading(heading);
  // A printer that has refused a write takes nothing more: the records are not read for it.
  for (HitTable::Position p = hits.first(); !hits.isEnd(p) && printer.allAccepted();
       p = hits.next(p)) {
    // Each read reuses the window, so a record must be laid out before the next is read.
    const std::size_t got = readHitRecord(console.platform(), context.dataFile, hits.entry(p),
                                          context.window, context.watch.lineEnd);
    list.record(
        splitRecord(context.text, RecordView{context.window.bytes, got}, context.watch.lineEnd),
        context.showSummary);
  }
  // Writes the last page's foot, which a job cut short by a refusal goes without.
  if (printer.allAccepted()) list.end();
  PrintOutcome printed;
  // The job is closed after a refusal as well, and the outcome goes to the redraw.
  printed.job = console.endPrintJob();
  printed.accepted = printer.firstAccepted();

  const std::size_t got = readHitRecord(console.platform(), context.dataFile, hits.entry(shown),
                                        context.window, context.watch.lineEnd);
  record = splitRecord(context.text, RecordView{context.window.bytes, got}, context.watch.lineEnd);
  return showAfterPrint(context, record, shown, layout, part, printed);
}

}  // namespace mokuji
