// STUB: to be replaced by the folding implementation.
#include "match/fold.hpp"

namespace mokuji {

FoldResult foldUnit(const std::uint8_t* text, std::size_t) {
  FoldResult r;
  r.unit.bytes[0] = text[0];
  r.unit.size = 1;
  r.sourceLength = 1;
  return r;
}

}  // namespace mokuji
