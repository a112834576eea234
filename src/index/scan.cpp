// The scan: reads the data file in windows of kWindowReadBytes, hands the complete records of each
// window to the filter and the sink takes every record it accepts.
//
// Every window starts at a record start, except while the scan passes over a record too long to be
// taken; a record cut off at a window's end is read again from its own start in the next window.
// Each window's offset is beyond the previous one's, so the scan always ends.
#include "index/scan.hpp"

#include <cassert>
#include <cstring>

namespace mokuji {

namespace {

const std::uint8_t* firstCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(std::memchr(begin, kCR, end - begin));
}

const std::uint8_t* lastCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(memrchr(begin, kCR, end - begin));
}

// Hands the sink every record in [records, recordsEnd) that the filter accepts. The run holds
// whole records only, each shorter than kEndMarkerLength. Returns false when the sink stopped.
bool takeRecords(const RecordFilter& filter, ScanSink& sink, std::uint64_t windowOffset,
                 const std::uint8_t* windowStart, const std::uint8_t* records,
                 const std::uint8_t* recordsEnd) {
  while (records < recordsEnd) {
    const std::uint8_t* match = filter.findMatchingRecord(records, recordsEnd);
    if (match == nullptr) break;
    assert(match >= records && match < recordsEnd);
    const std::uint8_t* cr = firstCr(match, recordsEnd);
    const auto length = static_cast<std::size_t>(cr + 1 - match);
    assert(length <= kMaxRecordLength);
    const std::uint64_t offset = windowOffset + static_cast<std::uint64_t>(match - windowStart);
    sink.passed(records, match);
    if (!sink.takeHit(offset, match, length)) return false;
    sink.passed(match, cr + 1);
    records = cr + 1;
  }
  sink.passed(records, recordsEnd);
  return true;
}

// Fills the hit table; stops when it is full.
class TableSink final : public ScanSink {
 public:
  explicit TableSink(HitTable& hits) : hits_(hits) {}

  bool takeHit(std::uint64_t offset, const std::uint8_t*, std::size_t length) override {
    full_ = hits_.appendHit(offset, static_cast<std::uint16_t>(length));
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
  std::uint64_t windowOffset = 0;  // file offset of window.bytes[0]
  bool endOfFile = false;
  // The window begins inside a record that is already too long; its CR is still to come.
  bool insideLongRecord = false;

  while (!endOfFile) {
    const long got = readIntoWindow(files, dataFile, windowOffset, window, kWindowReadBytes);
    if (got < 0) return ScanEnd::ReadFailed;
    const auto read = static_cast<std::size_t>(got);
    endOfFile = read < kWindowReadBytes;
    const std::uint8_t* const windowStart = window.bytes;
    const std::uint8_t* const readEnd = windowStart + read;
    const std::uint8_t* records = windowStart;

    if (insideLongRecord) {
      const std::uint8_t* cr = firstCr(records, readEnd);
      if (cr == nullptr) {
        sink.passed(windowStart, readEnd);
        windowOffset += read;
        continue;
      }
      insideLongRecord = false;
      records = cr + 1;
      sink.passed(windowStart, records);
    }

    const std::uint8_t* last = lastCr(records, readEnd);
    if (last == nullptr) {
      if (records == windowStart && !endOfFile) {
        // A whole window without a CR: the record starting here is longer than a window.
        insideLongRecord = true;
        sink.passed(windowStart, readEnd);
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
      const std::uint8_t* cr = firstCr(records, recordsEnd);
      if (static_cast<std::size_t>(cr + 1 - records) >= kEndMarkerLength) {
        records = cr + 1;
        sink.passed(windowStart, records);
      }
    }

    if (!takeRecords(filter, sink, windowOffset, windowStart, records, recordsEnd)) {
      return ScanEnd::Stopped;
    }
    windowOffset += static_cast<std::uint64_t>(recordsEnd - windowStart);
  }
  return ScanEnd::Finished;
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
