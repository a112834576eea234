// The five periodicals: name code, title message and whether the summary field is shown.
#pragma once

#include <cstdint>
#include <string_view>

namespace mokuji {

struct Periodical {
  std::uint8_t code;       // PeriodicalCode, 1 to 5
  char nameCode[2];        // the two capitals before ".TXT" in the file name
  std::string_view title;  // title message, with its cursor position
  bool showsSummary;       // field 9 is shown and printed
};

// The row of a PeriodicalCode (1 to 5).
const Periodical& periodical(std::uint8_t code);
// The row whose name code matches the two bytes (each compared with bit 5 cleared), or nullptr.
const Periodical* findPeriodical(std::uint8_t first, std::uint8_t second);

}  // namespace mokuji
