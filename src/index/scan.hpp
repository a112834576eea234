// The scan: the first pass of a search, reading the whole data file window by window.
#pragma once

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/read_window.hpp"
#include "match/matcher.hpp"

namespace mokuji {

// Scans the data file from offset 0 for the prepared keyword, fills the hit table and ends it with
// the EndMarker. Shows the table-full notice at the 10,000th hit, and a read-failure notice when a
// read keeps failing; each waits for a key and ends the scan with the hits found so far.
//
// A record is the bytes after the previous CR (or from the start of the file) through its own CR;
// text after the last CR is not a record. A record of 65,535 bytes or more is passed over: it can
// be neither held in a window nor given a length word distinct from the EndMarker's.
void scanFile(Console& console, int dataFile, ReadWindow& window, HitTable& hits,
              const Matcher& matcher);

}  // namespace mokuji
