// Whether matches are marked with display attributes: the --color choice and its resolution for
// standard output, shared by the dialogue's screen and the batch search's lines.
#pragma once

#include <cstdint>

namespace mokuji {

// Auto: when standard output is a terminal, TERM is not "dumb" and NO_COLOR is unset or empty.
enum class ColourChoice : std::uint8_t { Auto, Always, Never };

bool coloursWantedOnStandardOutput(ColourChoice choice);

}  // namespace mokuji
