// The data file as its scan found it. The hit table names records by where they lay when the scan
// read them; once the file has been written, such a place may hold part of another record or
// nothing at all. So the dialogue takes the file's stamp (its size and time of last change) when a
// scan starts, checks it when the scan ends and after every later read, and checks every record
// it reads back: as long as its entry says, and ending in the record's line end. Whatever fails a
// check is not shown, matched or printed; the dialogue says the file has changed instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/hit_table.hpp"
#include "index/read_window.hpp"
#include "platform/platform.hpp"
#include "text/sjis.hpp"

namespace mokuji {

struct IndexWatch {
  FileStamp stamp;             // taken when the scan started
  bool stamped = false;        // false: the file could not say (then every check fails)
  std::uint8_t lineEnd = kCR;  // the byte every record ends in
};

// Takes the stamp, as the scan starts.
void watchFile(FileReader& files, int dataFile, IndexWatch& watch);

// Whether the file is still as the stamp says.
[[nodiscard]] bool stillAsScanned(FileReader& files, int dataFile, const IndexWatch& watch);

enum class RecordCheck : std::uint8_t {
  Whole,       // the record as the scan found it
  Changed,     // the file is no longer as scanned, or the record read back is not whole
  Unreadable,  // every attempt to read it failed
};

// Reads the entry's record back into the start of the window (readHitRecord) and checks it;
// `got` is the number of bytes that arrived.
[[nodiscard]] RecordCheck readWatchedRecord(FileReader& files, int dataFile, const HitEntry& entry,
                                            ReadWindow& window, const IndexWatch& watch,
                                            std::size_t& got);

enum class NarrowOutcome : std::uint8_t {
  Finished,  // every remembered record was read back and tested
  Changed,   // a record read back failed the checks: the table no longer stands for the file
};

// The narrowing pass: re-reads every remembered record and keeps those that `test` still accepts
// (test.matchRecord(bytes, length): one prepared keyword's Matcher, or the search's query). A
// record that cannot be read is not kept (nothing shows it still matches); a record that fails the
// checks ends the pass, the table left ended but meaningless.
template <typename RecordTest>
[[nodiscard]] NarrowOutcome narrowHits(FileReader& files, int dataFile, HitTable& hits,
                                       ReadWindow& window, const RecordTest& test,
                                       const IndexWatch& watch) {
  bool changed = false;
  hits.narrow([&](const HitEntry& entry) {
    if (changed) return false;
    std::size_t got = 0;
    switch (readWatchedRecord(files, dataFile, entry, window, watch, got)) {
      case RecordCheck::Whole:
        return test.matchRecord(window.bytes, got);
      case RecordCheck::Unreadable:
        return false;
      case RecordCheck::Changed:
        changed = true;
        return false;
    }
    return false;
  });
  return changed ? NarrowOutcome::Changed : NarrowOutcome::Finished;
}

}  // namespace mokuji
