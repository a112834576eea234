// The checks of the data file against its scan.
#include "index/index_watch.hpp"

namespace mokuji {

void watchFile(FileReader& files, int dataFile, IndexWatch& watch) {
  watch.stamped = files.stampFile(dataFile, watch.stamp);
}

bool stillAsScanned(FileReader& files, int dataFile, const IndexWatch& watch) {
  FileStamp now;
  return watch.stamped && files.stampFile(dataFile, now) && now == watch.stamp;
}

RecordCheck readWatchedRecord(FileReader& files, int dataFile, const HitEntry& entry,
                              ReadWindow& window, const IndexWatch& watch, std::size_t& got) {
  got = readHitRecord(files, dataFile, entry, window, watch.lineEnd);
  // After the read: a change before it or while it ran shows in the stamp.
  if (!stillAsScanned(files, dataFile, watch)) return RecordCheck::Changed;
  if (got == 0 && entry.length > 0) {
    // Nothing arrived from a file of the scanned size: the reads failed.
    return entry.offset + entry.length <= watch.stamp.size ? RecordCheck::Unreadable
                                                           : RecordCheck::Changed;
  }
  if (got < entry.length || window.bytes[got - 1] != watch.lineEnd) return RecordCheck::Changed;
  return RecordCheck::Whole;
}

}  // namespace mokuji
