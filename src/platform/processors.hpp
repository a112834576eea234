// How many processors the program may run on: the ones its affinity mask allows, as nproc counts
// them (the batch search's default number of workers).
#pragma once

#include <cstddef>

namespace mokuji {

// At least 1.
std::size_t usableProcessors();

}  // namespace mokuji
