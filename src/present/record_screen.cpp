// STUB: to be replaced by the record screen.
#include "present/record_screen.hpp"

namespace mokuji {

bool writeKeywordLine(Console&, const KeywordList&, Output) { return true; }
void showRecord(Console&, const KeywordList&, bool, RecordView) {}
std::size_t writeField(Console&, RecordView record, std::size_t) { return record.length; }

}  // namespace mokuji
