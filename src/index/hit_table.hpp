// The HitTable: where each matching record lies in the data file and how long it is, in file
// order, at most kHitTableCapacity of them, ended by the EndMarker. Narrowing compacts it in place.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "index/read_window.hpp"
#include "match/keyword_matcher.hpp"
#include "text/limits.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// The length word of the EndMarker. No record has this length: the scan passes over records
// longer than kMaxRecordLength.
inline constexpr std::uint16_t kEndMarkerLength = 0xFFFF;
static_assert(kMaxRecordLength < kEndMarkerLength);

struct HitEntry {
  std::uint64_t offset = 0;  // file offset of the record's first byte
  std::uint16_t length = 0;  // from that byte through the record's line end
};

class HitTable {
 public:
  // A place in the table for browsing: 0 is the first entry, -1 the place just before it.
  using Position = int;

  // A table that no scan has filled yet is empty and ended.
  HitTable() { endHits(); }

  void clearHits();
  // Writes the entry at the write position and advances it; adds 1 to the hit count. Returns true
  // when the entry just written was the kHitTableCapacity-th (the table is full); the caller must
  // then append no more.
  [[nodiscard]] bool appendHit(std::uint64_t offset, std::uint16_t length);
  // Writes the EndMarker at the write position.
  void endHits();

  std::uint16_t hitCount() const { return hitCount_; }
  // Whether the table holds kHitTableCapacity hits: the scan that filled it stopped there.
  bool full() const { return hitCount_ == kHitTableCapacity; }

  Position first() const { return 0; }
  Position next(Position p) const { return p + 1; }
  Position previous(Position p) const { return p - 1; }
  // Valid from first() up to and including the EndMarker's position.
  bool isEnd(Position p) const {
    assert(p >= 0 && static_cast<std::size_t>(p) <= kHitTableCapacity);
    return entries_[p].length == kEndMarkerLength;
  }
  bool isBeforeFirst(Position p) const { return p < 0; }
  const HitEntry& entry(Position p) const {
    assert(p >= 0 && static_cast<std::size_t>(p) < kHitTableCapacity);
    return entries_[p];
  }

  // Narrowing: keeps, in order, the entries for which keep(entry) is true. The write position
  // never passes the read position, so the table is compacted in place.
  template <typename Keep>
  void narrow(Keep keep) {
    std::size_t write = 0;
    hitCount_ = 0;
    for (std::size_t read = 0; entries_[read].length != kEndMarkerLength; ++read) {
      if (keep(entries_[read])) {
        entries_[write++] = entries_[read];
        ++hitCount_;
      }
    }
    write_ = write;
    endHits();
  }

 private:
  HitEntry entries_[kHitTableCapacity + 1] = {};  // the last slot holds a full table's EndMarker
  std::size_t write_ = 0;                         // never beyond kHitTableCapacity
  std::uint16_t hitCount_ = 0;                    // equals write_ after every pass
};

// Positions the data file at the entry's offset and reads its length into the start of the window.
// Returns how many bytes arrived (0 when the read failed or the file has shrunk); only those bytes
// belong to the record. A record of an LF file (lineEnd LF) that comes short of its LF (the
// file's last line, or what is left of a record where the file now ends) is given the LF, as the
// scan gave it one.
[[nodiscard]] std::size_t readHitRecord(FileReader& files, int dataFile, const HitEntry& entry,
                                        ReadWindow& window, std::uint8_t lineEnd = kCR);

}  // namespace mokuji
