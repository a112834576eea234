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
                          ReadWindow& window) {
  const std::size_t count = std::min<std::size_t>(entry.length, kWindowCapacity);
  const long got = readIntoWindow(files, dataFile, entry.offset, window, count);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace mokuji
