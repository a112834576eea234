// Resolving the --color choice from the output and the environment.
#include "platform/colour.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace mokuji {

bool coloursWanted(ColourChoice choice, int fd) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  if (isatty(fd) != 1) return false;
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return (term == nullptr || std::strcmp(term, "dumb") != 0) &&
         (noColour == nullptr || *noColour == '\0');
}

}  // namespace mokuji
