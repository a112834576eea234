// Every hit of the search printed as one job, a reading list (reading_list.hpp): the record
// screen's `a`.
#pragma once

#include "index/hit_table.hpp"
#include "index/record.hpp"
#include "present/browse.hpp"

namespace mokuji {

// Prints the list, then reads the record `shown` again (the window held every hit in turn) into
// `record` and draws the screen as printRecord leaves it.
void printHitList(const BrowseContext& context, RecordFields& record, HitTable::Position shown);

}  // namespace mokuji
