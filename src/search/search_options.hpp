// What the command line says of the index files themselves, for both front ends: the encoding
// to read them in (auto by default) and the periodical a file is taken as whatever its name.
#pragma once

#include "index/index_format.hpp"
#include "search/periodicals.hpp"

namespace mokuji {

struct SearchOptions {
  IndexEncodingChoice indexEncoding = IndexEncodingChoice::Auto;
  // --periodical: every file is this periodical (its title, whether the summary is shown); none:
  // the dialogue's file name says, as does a batch file's name for the record format.
  const Periodical* periodical = nullptr;
};

}  // namespace mokuji
