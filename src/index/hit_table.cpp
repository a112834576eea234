// STUB: to be replaced by the hit table and narrowing.
#include "index/hit_table.hpp"

namespace mokuji {

void HitTable::clearHits() {
  write_ = 0;
  hitCount_ = 0;
}
bool HitTable::appendHit(std::uint64_t offset, std::uint16_t length) {
  entries_[write_++] = HitEntry{offset, length};
  ++hitCount_;
  return write_ == kHitTableCapacity;
}
void HitTable::endHits() { entries_[write_].length = kEndMarkerLength; }
bool HitTable::isEnd(Position p) const { return entries_[p].length == kEndMarkerLength; }
const HitEntry& HitTable::entry(Position p) const { return entries_[p]; }

std::size_t readHitRecord(Console&, int, const HitEntry&, ReadWindow&) { return 0; }
void narrowHits(Console&, int, HitTable&, ReadWindow&, const Matcher&) {}

}  // namespace mokuji
