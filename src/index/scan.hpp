// The scan: a pass over the whole data file, window by window, handing every hit to a sink. The
// dialogue's first pass fills the HitTable with it; the batch search writes hits as they come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/hit_table.hpp"
#include "index/index_format.hpp"
#include "index/read_window.hpp"
#include "match/record_filter.hpp"
#include "platform/platform.hpp"

namespace mokuji {

// One hit as the scan hands it over.
struct ScanHit {
  std::uint64_t offset = 0;              // file offset of the record's first byte
  const std::uint8_t* record = nullptr;  // its bytes, from the byte after the previous line end
  // Through its own line end; an LF file's last line without its LF is given one (it lies in the
  // window, one byte past what the file holds).
  std::size_t length = 0;
  // Only when the sink asks for them: the line the record's text begins on (1 for the first),
  // counting every LF before it as grep -n does (a CR record opens with the LF that ended the line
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
  // Whether a binary file (IndexFormat::binary) is to be passed over unsearched.
  virtual bool refusesBinary() const { return false; }

 protected:
  ~ScanSink() = default;
};

enum class ScanEnd : std::uint8_t {
  Finished,    // the end of the file
  Stopped,     // the sink ended the scan
  ReadFailed,  // a read failed kReadAttempts times; the hits found so far stand
  NotAnIndex,  // a binary file, which the sink refuses: nothing of it was searched
};

// Which filter searches a window's records: asked for each window once the format has observed
// it, so that what the window settled (the line end, the encoding) is known.
class FilterChoice {
 public:
  virtual const RecordFilter& filterFor(const IndexFormat& format) = 0;

 protected:
  ~FilterChoice() = default;
};

// One filter for every window, whatever the format.
class OneFilter final : public FilterChoice {
 public:
  explicit OneFilter(const RecordFilter& filter) : filter_(filter) {}
  const RecordFilter& filterFor(const IndexFormat&) override { return filter_; }

 private:
  const RecordFilter& filter_;
};

// Reads the data file from offset 0, in windows of kWindowReadBytes or in the reader's mapped
// windows, and hands each record the filter accepts to the sink. Each window is shown to the format
// first (index_format.hpp).
//
// A record is the bytes after the previous line end (or from the start of the file, after a byte
// order mark) through its own line end; text after the last CR of a CR file is not a record, the
// last line of an LF file is. A record of 65,535 bytes or more is passed over: it can be neither
// held in a window nor given a length word distinct from the EndMarker's.
[[nodiscard]] ScanEnd scanRecords(FileReader& files, int dataFile, ReadWindow& window,
                                  FilterChoice& filters, ScanSink& sink, IndexFormat& format);

enum class ScanOutcome : std::uint8_t {
  Finished,    // every record was tested
  TableFull,   // the kHitTableCapacity-th hit was stored; the records after it were not searched
  ReadFailed,  // a read kept failing; the hits found so far stand
};

// The first pass of a search: clears the hit table, fills it with the hits of the prepared
// keyword and ends it with the EndMarker, whatever the outcome.
[[nodiscard]] ScanOutcome scanFile(FileReader& files, int dataFile, ReadWindow& window,
                                   HitTable& hits, FilterChoice& filters, IndexFormat& format);

}  // namespace mokuji
