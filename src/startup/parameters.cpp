// Splitting the parameter text.
#include "startup/parameters.hpp"

namespace mokuji {

// Cuts the text into words kept as offsets into the caller's bytes, then judges only the first
// two: a third is recorded but never affects ok.
Parameters parseParameters(const std::uint8_t* text, std::size_t count) {
  Parameters parsed;
  std::size_t i = 0;
  while (i < count && parsed.wordCount < kMaxWords) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < count && text[i] != ' ') ++i;
    parsed.words[parsed.wordCount++] = Parameters::Word{start, i - start};
  }
  if (parsed.wordCount == 0) return parsed;
  // A name alone passes, with switchLetter left at None.
  if (parsed.wordCount == 1) {
    parsed.ok = true;
    return parsed;
  }
  const Parameters::Word& second = parsed.words[1];
  if (second.length != 2 || text[second.start] != '/') return parsed;
  // Clearing bit 5 folds case, so 'n' (0x6E) becomes 'N' (0x4E); the length test above guarantees
  // this byte exists.
  const std::uint8_t letter = text[second.start + 1] & 0xDF;
  if (letter == 'N') parsed.switchLetter = SwitchLetter::Folded;
  if (letter == 'C') parsed.switchLetter = SwitchLetter::Exact;
  parsed.ok = parsed.switchLetter != SwitchLetter::None;
  return parsed;
}

}  // namespace mokuji
