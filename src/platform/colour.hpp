// Whether matches are marked with display attributes: the --color choice and its resolution for an
// output, shared by the dialogue's screen and the batch search's standard output.
#pragma once

#include <cstdint>

namespace mokuji {

// Auto: when the output is a terminal, TERM is not "dumb" and NO_COLOR is unset or empty.
enum class ColourChoice : std::uint8_t { Auto, Always, Never };

// The choice resolved for the output on descriptor `fd`.
bool coloursWanted(ColourChoice choice, int fd);

}  // namespace mokuji
