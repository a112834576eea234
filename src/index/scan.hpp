// The scan: a pass over the whole data file, window by window, handing every hit to a sink. The
// dialogue's first pass fills the HitTable with it; the batch search writes hits as they come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/hit_table.hpp"
#include "index/read_window.hpp"
#include "match/record_filter.hpp"
#include "platform/platform.hpp"

namespace mokuji {

// One hit as the scan hands it over.
struct ScanHit {
  std::uint64_t offset = 0;              // file offset of the record's first byte
  const std::uint8_t* record = nullptr;  // its bytes, from the byte after the previous CR
  std::size_t length = 0;                // through its own CR
  // Only when the sink asks for them: the line the record's text begins on (1 for the first),
  // counting every LF before it as grep -n does (a record opens with the LF that ended the line
  // before, which counts too), and the offset of that line's first byte.
  std::uint64_t line = 0;
  std::uint64_t lineOffset = 0;
};

// Where the scan's hits go, in file order.
class ScanSink {
 public:
  // A hit; its bytes lie in the ReadWindow and are valid only during the call. Returns false to
  // end the scan here.
  virtual bool takeHit(const ScanHit& hit) = 0;
  // Whether the scan is to count lines for the hits.
  virtual bool wantsLineNumbers() const { return false; }

 protected:
  ~ScanSink() = default;
};

enum class ScanEnd : std::uint8_t {
  Finished,    // the end of the file
  Stopped,     // the sink ended the scan
  ReadFailed,  // a read failed kReadAttempts times; the hits found so far stand
};

// Reads the data file from offset 0, in windows of kWindowReadBytes or in the reader's mapped
// windows, and hands each record the filter accepts to the sink.
//
// A record is the bytes after the previous CR (or from the start of the file) through its own CR;
// text after the last CR is not a record. A record of 65,535 bytes or more is passed over: it can
// be neither held in a window nor given a length word distinct from the EndMarker's.
[[nodiscard]] ScanEnd scanRecords(FileReader& files, int dataFile, ReadWindow& window,
                                  const RecordFilter& filter, ScanSink& sink);

enum class ScanOutcome : std::uint8_t {
  Finished,    // every record was tested
  TableFull,   // the kHitTableCapacity-th hit was stored; the records after it were not searched
  ReadFailed,  // a read kept failing; the hits found so far stand
};

// The first pass of a search: clears the hit table, fills it with the hits of the prepared
// keyword and ends it with the EndMarker, whatever the outcome.
[[nodiscard]] ScanOutcome scanFile(FileReader& files, int dataFile, ReadWindow& window,
                                   HitTable& hits, const RecordFilter& filter);

}  // namespace mokuji
