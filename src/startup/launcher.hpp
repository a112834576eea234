// The command line: options before the parameter text, --help and --version.
#pragma once

#include <string>

#include "platform/posix_platform.hpp"

namespace mokuji {

struct LaunchRequest {
  enum class Action { Run, Help, Version, UsageError } action = Action::Run;
  PosixOptions options;
  std::string commandTail;  // the words after the options, joined by single spaces
  std::string error;        // for UsageError: one line, without the program name
};

// Options are recognised only before the first word that is not an option, or up to "--".
LaunchRequest parseCommandLine(int argc, const char* const* argv);

// The text of --help and of --version.
const char* helpText();
std::string versionText();

}  // namespace mokuji
