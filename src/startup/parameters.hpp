// The parameter text: split into words at spaces, the first word the data file name, the second
// the search switch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/periodicals.hpp"

namespace mokuji {

// Used when the command tail is empty.
inline constexpr char kDefaultParameterText[] = "MK.TXT /n";
// Words looked at; anything after the third is never examined.
inline constexpr std::size_t kMaxWords = 3;

struct Parameters {
  struct Word {
    std::size_t start = 0;
    std::size_t length = 0;
  };
  Word words[kMaxWords];
  std::size_t wordCount = 0;
  SwitchLetter switchLetter = SwitchLetter::None;
  // A name, and no second word other than /N or /C (in either case).
  bool ok = false;

  const Word& name() const { return words[0]; }
};

// Splits exactly `count` bytes of `text`: a run of spaces (0x20) separates words, every other byte
// (the tab and the ideographic space too) belongs to a word.
Parameters parseParameters(const std::uint8_t* text, std::size_t count);

}  // namespace mokuji
