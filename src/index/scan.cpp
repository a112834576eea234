// STUB: to be replaced by the scan.
#include "index/scan.hpp"

namespace mokuji {

void scanFile(Console&, int, ReadWindow&, HitTable& hits, const Matcher&) {
  hits.clearHits();
  hits.endHits();
}

}  // namespace mokuji
