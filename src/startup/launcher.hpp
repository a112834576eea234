// The command line: options before the parameter text, --help and --version.
#pragma once

#include <string>

#include "batch/batch.hpp"
#include "platform/posix_platform.hpp"
#include "search/search_options.hpp"

namespace mokuji {

struct LaunchRequest {
  // Run is the dialogue; Batch a search for scripts (at least one keyword option was given).
  enum class Action { Run, Batch, Help, Version, UsageError } action = Action::Run;
  PosixOptions options;
  SearchOptions search;  // both front ends: the index encoding, --periodical
  // How keywords are read, in either front end (Literal: --literal-keywords).
  KeywordSyntax keywordSyntax = KeywordSyntax::Query;
  std::string commandTail;  // the dialogue: the words after the options, joined by single spaces
  BatchRequest batch;       // a batch search: its keywords, files and output
  std::string error;        // for UsageError: one line, without the program name
};

// Options are recognised only before the first word that is not an option, or up to "--". With a
// keyword option every word after the options is a file of the batch search.
LaunchRequest parseCommandLine(int argc, const char* const* argv);

// The text of --help and of --version.
const char* helpText();
std::string versionText();

}  // namespace mokuji
