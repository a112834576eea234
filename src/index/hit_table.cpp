// The hit table and reading a hit's record back.
#include "index/hit_table.hpp"

#include <algorithm>

namespace mokuji {

void HitTable::clearHits() {
  write_ = 0;
  hitCount_ = 0;
}

bool HitTable::appendHit(std::uint64_t offset, std::uint16_t length) {
  assert(write_ < kHitTableCapacity);
  assert(length <= kMaxRecordLength);
  entries_[write_++] = HitEntry{offset, length};
  ++hitCount_;
  return write_ == kHitTableCapacity;
}

void HitTable::endHits() { entries_[write_].length = kEndMarkerLength; }

std::size_t readHitRecord(FileReader& files, int dataFile, const HitEntry& entry,
                          ReadWindow& window, std::uint8_t lineEnd) {
  const std::size_t count = std::min<std::size_t>(entry.length, kWindowCapacity);
  const long got = readIntoWindow(files, dataFile, entry.offset, window, count);
  if (got <= 0) return 0;
  auto n = static_cast<std::size_t>(got);
  // A record is at most kMaxRecordLength bytes, so the window has room for the LF.
  if (lineEnd == kLF && n < count && window.bytes[n - 1] != kLF) window.bytes[n++] = kLF;
  return n;
}

}  // namespace mokuji
