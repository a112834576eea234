// Start-up: the parameter text, the data file name and switch, the periodical, opening the data
// file and the title screen, repeated through the parameter prompt until a file is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/console.hpp"
#include "dialogue/dialogue.hpp"
#include "platform/platform.hpp"
#include "search/periodicals.hpp"
#include "search/search_options.hpp"
#include "startup/parameters.hpp"

namespace mokuji {

class Startup {
 public:
  // The command tail is kept whole, however long: a name from the command line is never cut into
  // another name. Storage is sized here, once.
  // `options`: a --periodical takes any file name as that periodical.
  Startup(Console& console, const std::uint8_t* commandTail, std::size_t tailLength,
          const SearchOptions& options = {});

  // Runs start-up to the acknowledged title screen and fills in what the dialogue needs; false
  // when the input ended first.
  [[nodiscard]] bool run(SearchSetup& setup);

 private:
  // What a parameter text can fail on. The checks only report; run() shows the notice.
  enum class Failure : std::uint8_t {
    None,
    BadParameters,  // no word, or a bad second word: back to the prompt without a notice
    BadFileName,    // the name does not end in a periodical code and ".TXT" (and no --periodical)
    OpenFailed,     // the file cannot be opened
  };

  Failure checkParameters();
  bool openDataFile();
  // The notice of a failure, and the key that dismisses it; false when the input ended.
  bool showFailure(Failure failure);
  bool showTitle();
  bool promptParameters();

  Console& console_;
  SearchOptions options_;
  std::unique_ptr<std::uint8_t[]> tail_;
  std::size_t tailLength_ = 0;

  LineInput parameterLine_{kParameterLineCapacity, 0, {}};
  TypedBytes typedLine_;  // the parameter line as the terminal sent it
  // The parameter text in use: the command tail (or the default) at first, then the typed line.
  const std::uint8_t* text_ = nullptr;
  std::size_t count_ = 0;
  NameOrigin origin_ = NameOrigin::CommandLine;

  Parameters parameters_;
  SwitchLetter switchLetter_ = SwitchLetter::None;
  const Periodical* periodical_ = nullptr;
  int dataFile_ = -1;
};

// The whole program over a platform: start-up, then the dialogue, until the user declines a new
// search or the input ends. State is set up here once; nothing is allocated after start-up.
// `options` are the index encoding and --periodical, `syntax` how typed keywords are read
// (Literal for --literal-keywords).
[[nodiscard]] Outcome runProgram(Platform& platform, const std::uint8_t* commandTail,
                                 std::size_t tailLength, const SearchOptions& options = {},
                                 KeywordSyntax syntax = KeywordSyntax::Query);

}  // namespace mokuji
