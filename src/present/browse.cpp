// STUB: to be replaced by browsing and printing.
#include "present/browse.hpp"

namespace mokuji {

void browseHits(const BrowseContext&) {}
void printRecord(const BrowseContext&, RecordView) {}
std::size_t printField(Console&, RecordView record, std::size_t) { return record.length; }

}  // namespace mokuji
