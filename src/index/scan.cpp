// The scan: reads the data file window by window, hands the complete records of each window to
// the filter and the sink takes every record it accepts. A window is kWindowReadBytes read into
// the ReadWindow, or, where the reader maps the file, a much larger run of the file read where it
// lies (FileReader::mapFile).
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

const std::uint8_t* firstCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(std::memchr(begin, kCR, end - begin));
}

const std::uint8_t* lastCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(memrchr(begin, kCR, end - begin));
}

// Where the scan stands: every record before `next` has been handed over or passed by, and the
// LFs before it counted (when the sink wants line numbers).
struct Progress {
  std::uint64_t next = 0;         // the file offset where the next window starts
  std::uint64_t lines = 0;        // LFs before next
  bool insideLongRecord = false;  // next lies inside a record already too long; its CR is to come
  bool stopped = false;           // the sink ended the scan
};

// One window and what its work needs.
struct Window {
  const RecordFilter& filter;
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
      const std::uint8_t* cr = lastCr(records, records + kFilterRunBytes);
      if (cr == nullptr) cr = firstCr(records + kFilterRunBytes, recordsEnd);
      runEnd = cr + 1;
    }
    while (records < runEnd) {
      const std::uint8_t* match = w.filter.findMatchingRecord(records, runEnd);
      if (match == nullptr) break;
      assert(match >= records && match < runEnd);
      const std::uint8_t* cr = firstCr(match, runEnd);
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
        const bool afterLf = match[0] == kLF;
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
  const std::uint8_t* records = w.bytes;

  if (done.insideLongRecord) {
    const std::uint8_t* cr = firstCr(records, readEnd);
    if (cr == nullptr) {
      w.reach(base, readEnd, w.lineFeeds(records, readEnd));
      return;
    }
    w.reach(base, cr + 1, w.lineFeeds(records, cr + 1));
    done.insideLongRecord = false;
    records = cr + 1;
  }

  const std::uint8_t* last = lastCr(records, readEnd);
  if (last == nullptr) {
    if (records == w.bytes && !w.endOfFile) {
      // A whole window without a CR: the record starting here is longer than a window.
      w.reach(base, readEnd, w.lineFeeds(records, readEnd));
      done.insideLongRecord = true;
    }
    // Otherwise what follows is a record cut off at the window's end, read again from its start
    // in the next window, or text after the last CR.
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

ScanEnd scanRecords(FileReader& files, int dataFile, ReadWindow& window, const RecordFilter& filter,
                    ScanSink& sink) {
  Progress done;
  Window w{filter, sink, sink.wantsLineNumbers(), window, done};
  bool mapping = true;  // until the reader maps no more of the file
  for (;;) {
    MappedBytes mapped;
    if (mapping && files.mapFile(dataFile, done.next, mapped)) {
      assert(mapped.toEnd || mapped.count >= FileReader::kMappedBytesAtLeast);
      w.bytes = mapped.bytes;
      w.count = mapped.count;
      w.endOfFile = mapped.toEnd;
      w.mapped = true;
      if (!files.readMapped(&scanWindowOf, &w)) {
        // The file shrank under the mapping: from where the scan stands it is read.
        mapping = false;
        continue;
      }
    } else {
      mapping = false;
      const long got = readIntoWindow(files, dataFile, done.next, window, kWindowReadBytes);
      if (got < 0) return ScanEnd::ReadFailed;
      w.bytes = window.bytes;
      w.count = static_cast<std::size_t>(got);
      w.endOfFile = w.count < kWindowReadBytes;
      w.mapped = false;
      scanWindow(w);
    }
    if (done.stopped) return ScanEnd::Stopped;
    if (w.endOfFile) return ScanEnd::Finished;
  }
}

ScanOutcome scanFile(FileReader& files, int dataFile, ReadWindow& window, HitTable& hits,
                     const RecordFilter& filter) {
  hits.clearHits();
  TableSink sink(hits);
  const ScanEnd end = scanRecords(files, dataFile, window, filter, sink);
  hits.endHits();
  if (end == ScanEnd::ReadFailed) return ScanOutcome::ReadFailed;
  return sink.full() ? ScanOutcome::TableFull : ScanOutcome::Finished;
}

}  // namespace mokuji
