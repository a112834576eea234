// What a search is about before any keyword: the five periodicals (name code, title message and
// whether the summary field is shown), the rule that finds the periodical from a data file name,
// and the switch that settles every keyword's mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mokuji {

struct Periodical {
  std::uint8_t code;       // PeriodicalCode, 1 to 5
  char nameCode[2];        // the two capitals before ".TXT" in the file name
  std::string_view title;  // title message, with its cursor position
  bool showsSummary;       // field 9 is shown and printed
};

// SwitchLetter: how the mode of every keyword is settled.
enum class SwitchLetter : std::uint8_t { None = 0, Folded = 'N', Exact = 'C' };

// The row of a PeriodicalCode (1 to 5).
const Periodical& periodical(std::uint8_t code);
// The row whose name code matches the two bytes (each compared with bit 5 cleared), or nullptr.
const Periodical* findPeriodical(std::uint8_t first, std::uint8_t second);
// The periodical a data file name stands for: its last six bytes are a name code, "." and "TXT"
// (letters in either case); a drive and a path may stand before them. nullptr for any other name.
const Periodical* periodicalOfFileName(const std::uint8_t* name, std::size_t length);

// The title as the title screen shows it, without its cursor position and trailing spaces
// ("ゾヴェルカ　総目次"), and the periodical's name alone, before the ideographic space that
// leads to 総目次 ("ゾヴェルカ"): Shift-JIS bytes inside the title message.
std::string_view periodicalTitle(const Periodical& periodical);
std::string_view periodicalName(const Periodical& periodical);

}  // namespace mokuji
