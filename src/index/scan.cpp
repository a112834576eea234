// The scan: reads the data file in windows of kWindowReadBytes, hands the complete records of each
// window to the matcher and appends a hit for every record it accepts.
//
// Every window starts at a record start, except while the scan passes over a record too long to be
// taken; a record cut off at a window's end is read again from its own start in the next window.
// Each window's offset is beyond the previous one's, so the scan always ends.
#include "index/scan.hpp"

#include <cassert>
#include <cstring>

#include "console/messages.hpp"

namespace mokuji {

namespace {

const std::uint8_t* firstCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(std::memchr(begin, kCR, end - begin));
}

const std::uint8_t* lastCr(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(memrchr(begin, kCR, end - begin));
}

// Appends a hit for every record in [records, recordsEnd) that the matcher accepts. The run holds
// whole records only, each shorter than kEndMarkerLength. Returns false when the table filled.
bool takeRecords(Console& console, HitTable& hits, const Matcher& matcher,
                 std::uint64_t windowOffset, const std::uint8_t* windowStart,
                 const std::uint8_t* records, const std::uint8_t* recordsEnd) {
  while (records < recordsEnd) {
    const std::uint8_t* match = matcher.findMatchingRecord(records, recordsEnd);
    if (match == nullptr) return true;
    assert(match >= records && match < recordsEnd);
    const std::uint8_t* cr = firstCr(match, recordsEnd);
    const auto length = static_cast<std::size_t>(cr + 1 - match);
    assert(length <= kMaxRecordLength);
    const std::uint64_t offset = windowOffset + static_cast<std::uint64_t>(match - windowStart);
    if (hits.appendHit(offset, static_cast<std::uint16_t>(length))) {
      console.printMessage(msg::kTableFull);
      console.waitKey();
      return false;
    }
    records = cr + 1;
  }
  return true;
}

}  // namespace

void scanFile(Console& console, int dataFile, ReadWindow& window, HitTable& hits,
              const Matcher& matcher) {
  hits.clearHits();
  std::uint64_t windowOffset = 0;  // file offset of window.bytes[0]
  bool endOfFile = false;
  // The window begins inside a record that is already too long; its CR is still to come.
  bool insideLongRecord = false;

  while (!endOfFile) {
    const long got = readIntoWindow(console, dataFile, windowOffset, window, kWindowReadBytes);
    if (got < 0) {
      console.printMessage(msg::kReadFailed);
      console.waitKey();
      break;
    }
    const auto read = static_cast<std::size_t>(got);
    endOfFile = read < kWindowReadBytes;
    const std::uint8_t* const windowStart = window.bytes;
    const std::uint8_t* const readEnd = windowStart + read;
    const std::uint8_t* records = windowStart;

    if (insideLongRecord) {
      const std::uint8_t* cr = firstCr(records, readEnd);
      if (cr == nullptr) {
        windowOffset += read;
        continue;
      }
      insideLongRecord = false;
      records = cr + 1;
    }

    const std::uint8_t* last = lastCr(records, readEnd);
    if (last == nullptr) {
      if (records == windowStart && !endOfFile) {
        // A whole window without a CR: the record starting here is longer than a window.
        insideLongRecord = true;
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
      if (static_cast<std::size_t>(cr + 1 - records) >= kEndMarkerLength) records = cr + 1;
    }

    if (!takeRecords(console, hits, matcher, windowOffset, windowStart, records, recordsEnd)) {
      break;
    }
    windowOffset += static_cast<std::uint64_t>(recordsEnd - windowStart);
  }
  hits.endHits();
}

}  // namespace mokuji
