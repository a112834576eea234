// The scan: reads the data file window by window, hands the complete records of each window to
// the filter and the sink takes every record it accepts. Records end in the line end the file's
// format settled on its first window. A window is kWindowReadBytes read into the ReadWindow, or,
// once the format is settled and where the reader maps the file, a much larger run of the file
// read where it lies (FileReader::mapFile).
//
// Every window starts at a record start, except while the scan passes over a record too long to be
// taken; a record cut off at a window's end is read again from its own start in the next window.
// Each window's offset is beyond the previous one's, so the scan always ends.
//
// A mapped window is read inside FileReader::readMapped, which cuts the window's work off where it
// stands when the file shrinks under the mapping. So the scan's progress changes only in whole
// steps (Progress), each of them after the reads it rests on, and the sink is given a mapped hit
// only as a copy in the ReadWindow: after a cut the scan goes on from the last whole step by
// reading, which sees the file as it is now, as a scan by reads always would.
#include "index/scan.hpp"

#include <cassert>
#include <cstring>

#include "index/line_count.hpp"

namespace mokuji {

namespace {

// How much of a window the filter is given at a time (ending at a record's end): the line count
// then runs over bytes that the filter has just brought into the cache.
constexpr std::size_t kFilterRunBytes = 256 * 1024;
static_assert(kFilterRunBytes > kWindowReadBytes);

const std::uint8_t* firstEnd(const std::uint8_t* begin, const std::uint8_t* end,
                             std::uint8_t lineEnd) {
  return static_cast<const std::uint8_t*>(std::memchr(begin, lineEnd, end - begin));
}

const std::uint8_t* lastEnd(const std::uint8_t* begin, const std::uint8_t* end,
                            std::uint8_t lineEnd) {
  return static_cast<const std::uint8_t*>(memrchr(begin, lineEnd, end - begin));
}

// Where the scan stands: every record before `next` has been handed over or passed by, and the
// LFs before it counted (when the sink wants line numbers).
struct Progress {
  std::uint64_t next = 0;   // the file offset where the next window starts
  std::uint64_t lines = 0;  // LFs before next
  // next lies inside a record already too long; its line end is still to come
  bool insideLongRecord = false;
  bool stopped = false;  // the sink ended the scan
};

// One window and what its work needs.
struct Window {
  const RecordFilter* filter = nullptr;  // the one for the window's format
  std::uint8_t lineEnd = kCR;
  std::size_t skip = 0;  // bytes at the window's start that belong to no record (a byte order mark)
  ScanSink& sink;
  bool countLines;
  ReadWindow& copy;  // where a mapped hit is copied for the sink
  Progress& done;
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  bool endOfFile = false;
  bool mapped = false;

  std::uint64_t lineFeeds(const std::uint8_t* begin, const std::uint8_t* end) const {
    return countLines ? countLineFeeds(begin, end) : 0;
  }
  // A whole step: the window is done up to `to`, which holds `lineFeeds` more LFs.
  void reach(std::uint64_t base, const std::uint8_t* to, std::uint64_t lineFeeds) const {
    done.lines += lineFeeds;
    done.next = base + static_cast<std::uint64_t>(to - bytes);
  }
};

// Hands the sink every record in [records, recordsEnd) that the filter accepts, but one too long
// to be taken. The run holds whole records only. Returns false when the sink stopped.
bool takeRecords(const Window& w, std::uint64_t base, const std::uint8_t* records,
                 const std::uint8_t* recordsEnd) {
  while (records < recordsEnd) {
    const std::uint8_t* runEnd = recordsEnd;
    if (static_cast<std::size_t>(recordsEnd - records) > kFilterRunBytes) {
      const std::uint8_t* cr = lastEnd(records, records + kFilterRunBytes, w.lineEnd);
      if (cr == nullptr) cr = firstEnd(records + kFilterRunBytes, recordsEnd, w.lineEnd);
      runEnd = cr + 1;
    }
    while (records < runEnd) {
      const std::uint8_t* match = w.filter->findMatchingRecord(records, runEnd);
      if (match == nullptr) break;
      assert(match >= records && match < runEnd);
      const std::uint8_t* cr = firstEnd(match, runEnd, w.lineEnd);
      const auto length = static_cast<std::size_t>(cr + 1 - match);
      const std::uint64_t before = w.lineFeeds(records, match);
      const std::uint64_t inside = w.lineFeeds(match, cr + 1);
      if (length > kMaxRecordLength) {
        // Neither held in a window nor given a length word distinct from the EndMarker's.
        w.reach(base, cr + 1, before + inside);
        records = cr + 1;
        continue;
      }
      ScanHit hit;
      hit.record = match;
      if (w.mapped) {
        std::memcpy(w.copy.bytes, match, length);
        hit.record = w.copy.bytes;
      }
      hit.length = length;
      hit.offset = base + static_cast<std::uint64_t>(match - w.bytes);
      if (w.countLines) {
        const bool afterLf = w.lineEnd == kCR && match[0] == kLF;
        hit.line = w.done.lines + before + (afterLf ? 1 : 0) + 1;
        hit.lineOffset = hit.offset + (afterLf ? 1 : 0);
      }
      w.reach(base, cr + 1, before + inside);
      if (!w.sink.takeHit(hit)) return false;
      records = cr + 1;
    }
    w.reach(base, runEnd, w.lineFeeds(records, runEnd));
    records = runEnd;
  }
  return true;
}

// The work of one window, from done.next on.
void scanWindow(const Window& w) {
  Progress& done = w.done;
  const std::uint64_t base = done.next;  // the file offset of w.bytes[0]
  const std::uint8_t* const readEnd = w.bytes + w.count;
  const std::uint8_t* records = w.bytes + w.skip;

  if (done.insideLongRecord) {
    const std::uint8_t* cr = firstEnd(records, readEnd, w.lineEnd);
    if (cr == nullptr) {
      w.reach(base, readEnd, w.lineFeeds(records, readEnd));
      return;
    }
    w.reach(base, cr + 1, w.lineFeeds(records, cr + 1));
    done.insideLongRecord = false;
    records = cr + 1;
  }

  const std::uint8_t* last = lastEnd(records, readEnd, w.lineEnd);
  if (last == nullptr) {
    if (records == w.bytes && !w.endOfFile) {
      // A whole window without a line end: the record starting here is longer than a window.
      w.reach(base, readEnd, w.lineFeeds(records, readEnd));
      done.insideLongRecord = true;
    }
    // Otherwise what follows is a record cut off at the window's end, read again from its start
    // in the next window, or text after the last line end.
    return;
  }
  done.stopped = !takeRecords(w, base, records, last + 1);
}

void scanWindowOf(void* window) { scanWindow(*static_cast<const Window*>(window)); }

// Fills the hit table; stops when it is full.
class TableSink final : public ScanSink {
 public:
  explicit TableSink(HitTable& hits) : hits_(hits) {}

  bool takeHit(const ScanHit& hit) override {
    full_ = hits_.appendHit(hit.offset, static_cast<std::uint16_t>(hit.length));
    return !full_;
  }
  bool full() const { return full_; }

 private:
  HitTable& hits_;
  bool full_ = false;
};

}  // namespace

ScanEnd scanRecords(FileReader& files, int dataFile, ReadWindow& window, FilterChoice& filters,
                    ScanSink& sink, IndexFormat& format) {
  Progress done;
  Window w{nullptr, kCR, 0, sink, sink.wantsLineNumbers(), window, done};
  bool mapping = true;  // until the reader maps no more of the file
  for (;;) {
    MappedBytes mapped;
    // Only a file whose format is settled is mapped: the format is settled from windows of
    // kWindowReadBytes at the offsets the scan by reads takes.
    if (mapping && format.settled() && files.mapFile(dataFile, done.next, mapped)) {
      assert(mapped.toEnd || mapped.count >= FileReader::kMappedBytesAtLeast);
      w.bytes = mapped.bytes;
      w.count = mapped.count;
      w.endOfFile = mapped.toEnd;
      w.mapped = true;
      w.skip = 0;
      w.lineEnd = format.lineEnd();
      w.filter = &filters.filterFor(format);
      if (w.endOfFile && w.lineEnd == kLF && w.count > 0 && w.bytes[w.count - 1] != kLF) {
        // The last line of an LF file is a record without its LF too, which a mapping cannot be
        // given: it is left for the reads, whose window takes the LF it lacks.
        w.endOfFile = false;
        mapping = false;
      }
      if (!files.readMapped(&scanWindowOf, &w)) {
        // The file shrank under the mapping: from where the scan stands it is read.
        mapping = false;
        continue;
      }
    } else {
      const long got = readIntoWindow(files, dataFile, done.next, window, kWindowReadBytes);
      if (got < 0) return ScanEnd::ReadFailed;
      w.bytes = window.bytes;
      w.count = static_cast<std::size_t>(got);
      w.endOfFile = w.count < kWindowReadBytes;
      w.mapped = false;
      format.observe(w.bytes, w.count, done.next, w.endOfFile);
      if (done.next == 0 && format.binary() && sink.refusesBinary()) return ScanEnd::NotAnIndex;
      w.lineEnd = format.lineEnd();
      w.filter = &filters.filterFor(format);
      // The byte order mark belongs to no record (and holds no LF).
      w.skip = done.next == 0 ? format.bomLength() : 0;
      // The last line of an LF file is a record without its LF too: the window's byte after the
      // last read (there is one, the read having come short) takes the LF it lacks.
      if (w.endOfFile && w.lineEnd == kLF && w.count > w.skip && w.bytes[w.count - 1] != kLF) {
        window.bytes[w.count] = kLF;
        ++w.count;
      }
      scanWindow(w);
    }
    if (done.stopped) return ScanEnd::Stopped;
    if (w.endOfFile) return ScanEnd::Finished;
  }
}

ScanOutcome scanFile(FileReader& files, int dataFile, ReadWindow& window, HitTable& hits,
                     FilterChoice& filters, IndexFormat& format) {
  hits.clearHits();
  TableSink sink(hits);
  const ScanEnd end = scanRecords(files, dataFile, window, filters, sink, format);
  hits.endHits();
  if (end == ScanEnd::ReadFailed) return ScanOutcome::ReadFailed;
  return sink.full() ? ScanOutcome::TableFull : ScanOutcome::Finished;
}

}  // namespace mokuji
