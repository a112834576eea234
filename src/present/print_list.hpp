// Every hit of the search printed as one job, a reading list (reading_list.hpp): the record
// screen's `a`.
#pragma once

#include <cstddef>
#include <optional>

#include "index/hit_table.hpp"
#include "index/record.hpp"
#include "present/browse.hpp"

namespace mokuji {

// Prints the list, then reads the record `shown` again (the window held every hit in turn) into
// `record` and draws its part `part` as printRecord leaves the screen; returns the part drawn.
// Returns nothing, with nothing printed or drawn, when the data file has changed since its scan.
[[nodiscard]] std::optional<RecordPart> printHitList(const BrowseContext& context,
                                                     RecordFields& record, HitTable::Position shown,
                                                     std::size_t part);

}  // namespace mokuji
