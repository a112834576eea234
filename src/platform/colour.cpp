// Resolving the --color choice from standard output and the environment.
#include "platform/colour.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace mokuji {

bool coloursWantedOnStandardOutput(ColourChoice choice) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  if (isatty(STDOUT_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return (term == nullptr || std::strcmp(term, "dumb") != 0) &&
         (noColour == nullptr || *noColour == '\0');
}

}  // namespace mokuji
