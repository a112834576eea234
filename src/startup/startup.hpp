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

namespace mokuji {

// Used when the command tail is empty.
inline constexpr char kDefaultParameterText[] = "MK.TXT /n";
inline constexpr std::size_t kMaxWords = 3;

class Startup {
 public:
  // The command tail is kept whole, however long: a name from the command line is never cut into
  // another name. Storage is sized here, once.
  Startup(Console& console, const std::uint8_t* commandTail, std::size_t tailLength);

  // Runs start-up to the acknowledged title screen and returns what the dialogue needs.
  SearchSetup run();

  // What a parameter text can fail on. The checks only report; run() shows the notice.
  enum class Failure : std::uint8_t {
    None,
    BadParameters,  // no word, or a bad second word: back to the prompt without a notice
    BadFileName,    // the name does not end in a periodical code and ".TXT"
    OpenFailed,     // the file cannot be opened
  };

  // The steps, for tests.
  void takeParameterText();
  [[nodiscard]] bool parseParameters();
  [[nodiscard]] bool checkFileName();
  [[nodiscard]] bool openDataFile();
  // The three checks in turn, up to the first that fails.
  [[nodiscard]] Failure checkParameters();
  // The notice of a failure, and the key that dismisses it.
  void showFailure(Failure failure);
  void showTitle();
  void promptParameters();

  struct Word {
    std::size_t start = 0;
    std::size_t length = 0;
  };

  std::size_t wordCount() const { return wordCount_; }
  const Word& word(std::size_t i) const { return words_[i]; }
  const std::uint8_t* dataFileName() const { return name_.get(); }  // NUL-terminated
  std::size_t dataFileNameLength() const { return nameLength_; }
  SwitchLetter switchLetter() const { return switchLetter_; }
  const Periodical* periodicalRow() const { return periodical_; }
  int dataFile() const { return dataFile_; }

 private:
  Console& console_;
  std::unique_ptr<std::uint8_t[]> tail_;
  std::size_t tailLength_ = 0;

  LineInput parameterLine_{kParameterLineCapacity, 0, {}};
  TypedBytes typedLine_;  // the parameter line as the terminal sent it
  // The parameter text in use: the command tail (or the default) at first, then the typed line.
  const std::uint8_t* text_ = nullptr;
  std::size_t count_ = 0;
  NameOrigin origin_ = NameOrigin::CommandLine;

  Word words_[kMaxWords];
  std::size_t wordCount_ = 0;
  std::unique_ptr<std::uint8_t[]> name_;  // the first word and a NUL
  std::size_t nameLength_ = 0;
  SwitchLetter switchLetter_ = SwitchLetter::None;
  const Periodical* periodical_ = nullptr;
  int dataFile_ = -1;
};

// The whole program over a platform: start-up, then the dialogue, which ends it. State is set up
// here once; nothing is allocated after start-up.
[[noreturn]] void runProgram(Platform& platform, const std::uint8_t* commandTail,
                             std::size_t tailLength);

}  // namespace mokuji
