// The scan: reads the data file in windows of kWindowReadBytes, hands the complete records of each
// window to the filter and the sink takes every record it accepts. Records end in the line end
// the file's format settled on its first window.
//
// Every window starts at a record start, except while the scan passes over a record too long to be
// taken; a record cut off at a window's end is read again from its own start in the next window.
// Each window's offset is beyond the previous one's, so the scan always ends.
#include "index/scan.hpp"

#include <cassert>
#include <cstring>

namespace mokuji {

namespace {

const std::uint8_t* firstEnd(const std::uint8_t* begin, const std::uint8_t* end,
                             std::uint8_t lineEnd) {
  return static_cast<const std::uint8_t*>(std::memchr(begin, lineEnd, end - begin));
}

const std::uint8_t* lastEnd(const std::uint8_t* begin, const std::uint8_t* end,
                            std::uint8_t lineEnd) {
  return static_cast<const std::uint8_t*>(memrchr(begin, lineEnd, end - begin));
}

// Counts the LFs of the bytes the scan is done with, in file order, each byte once, when the
// sink wants line numbers.
class LineCount {
 public:
  explicit LineCount(bool wanted) : wanted_(wanted) {}
  void pass(const std::uint8_t* begin, const std::uint8_t* end) {
    if (!wanted_) return;
    for (const std::uint8_t* p = begin; p < end;) {
      const void* lf = std::memchr(p, kLF, static_cast<std::size_t>(end - p));
      if (lf == nullptr) break;
      ++lines_;
      p = static_cast<const std::uint8_t*>(lf) + 1;
    }
  }
  // The LFs passed so far.
  std::uint64_t lines() const { return lines_; }
  bool wanted() const { return wanted_; }

 private:
  bool wanted_;
  std::uint64_t lines_ = 0;
};

// Hands the sink every record in [records, recordsEnd) that the filter accepts. The run holds
// whole records only, each shorter than kEndMarkerLength. Returns false when the sink stopped.
bool takeRecords(const RecordFilter& filter, std::uint8_t lineEnd, ScanSink& sink, LineCount& lines,
                 std::uint64_t windowOffset, const std::uint8_t* windowStart,
                 const std::uint8_t* records, const std::uint8_t* recordsEnd) {
  while (records < recordsEnd) {
    const std::uint8_t* match = filter.findMatchingRecord(records, recordsEnd);
    if (match == nullptr) break;
    assert(match >= records && match < recordsEnd);
    const std::uint8_t* cr = firstEnd(match, recordsEnd, lineEnd);
    ScanHit hit;
    hit.record = match;
    hit.length = static_cast<std::size_t>(cr + 1 - match);
    assert(hit.length <= kMaxRecordLength);
    hit.offset = windowOffset + static_cast<std::uint64_t>(match - windowStart);
    lines.pass(records, match);
    if (lines.wanted()) {
      const bool afterLf = lineEnd == kCR && match[0] == kLF;
      hit.line = lines.lines() + (afterLf ? 1 : 0) + 1;
      hit.lineOffset = hit.offset + (afterLf ? 1 : 0);
    }
    if (!sink.takeHit(hit)) return false;
    lines.pass(match, cr + 1);
    records = cr + 1;
  }
  lines.pass(records, recordsEnd);
  return true;
}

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
  LineCount lines(sink.wantsLineNumbers());
  std::uint64_t windowOffset = 0;  // file offset of window.bytes[0]
  bool endOfFile = false;
  // The window begins inside a record that is already too long; its line end is still to come.
  bool insideLongRecord = false;

  while (!endOfFile) {
    const long got = readIntoWindow(files, dataFile, windowOffset, window, kWindowReadBytes);
    if (got < 0) return ScanEnd::ReadFailed;
    const auto read = static_cast<std::size_t>(got);
    endOfFile = read < kWindowReadBytes;
    format.observe(window.bytes, read, windowOffset, endOfFile);
    if (windowOffset == 0 && format.binary() && sink.refusesBinary()) return ScanEnd::NotAnIndex;
    const std::uint8_t lineEnd = format.lineEnd();
    const RecordFilter& filter = filters.filterFor(format);
    const std::uint8_t* const windowStart = window.bytes;
    const std::uint8_t* readEnd = windowStart + read;
    // The byte order mark belongs to no record (and holds no LF).
    const std::uint8_t* records = windowStart + (windowOffset == 0 ? format.bomLength() : 0);
    // The last line of an LF file is a record without its LF too: the window's byte after the
    // last read (there is one, the read having come short) takes the LF it lacks.
    if (endOfFile && lineEnd == kLF && readEnd > records && readEnd[-1] != kLF) {
      window.bytes[read] = kLF;
      ++readEnd;
    }

    if (insideLongRecord) {
      const std::uint8_t* cr = firstEnd(records, readEnd, lineEnd);
      if (cr == nullptr) {
        lines.pass(windowStart, readEnd);
        windowOffset += read;
        continue;
      }
      insideLongRecord = false;
      records = cr + 1;
      lines.pass(windowStart, records);
    }

    const std::uint8_t* last = lastEnd(records, readEnd, lineEnd);
    if (last == nullptr) {
      if (records == windowStart && !endOfFile) {
        // A whole window without a line end: the record starting here is longer than a window.
        insideLongRecord = true;
        lines.pass(windowStart, readEnd);
        windowOffset += read;
      } else {
        windowOffset += static_cast<std::uint64_t>(records - windowStart);
      }
      continue;
    }
    const std::uint8_t* const recordsEnd = last + 1;

    // Only a record at the window's start can be as long as the window itself.
    if (records == windowStart &&
        static_cast<std::size_t>(recordsEnd - windowStart) >= kEndMarkerLength) {
      const std::uint8_t* cr = firstEnd(records, recordsEnd, lineEnd);
      if (static_cast<std::size_t>(cr + 1 - records) >= kEndMarkerLength) {
        records = cr + 1;
        lines.pass(windowStart, records);
      }
    }

    if (!takeRecords(filter, lineEnd, sink, lines, windowOffset, windowStart, records,
                     recordsEnd)) {
      return ScanEnd::Stopped;
    }
    windowOffset += static_cast<std::uint64_t>(recordsEnd - windowStart);
  }
  return ScanEnd::Finished;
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
