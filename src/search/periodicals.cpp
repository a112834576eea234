// The periodical table and the file-name rule.
#include "search/periodicals.hpp"

#include "console/messages.hpp"

namespace mokuji {

namespace {

constexpr Periodical kPeriodicals[] = {
    {1, {'Z', 'V'}, msg::kTitleZV, true},  {2, {'M', 'K'}, msg::kTitleMK, false},
    {3, {'P', 'W'}, msg::kTitlePW, false}, {4, {'D', 'G'}, msg::kTitleDG, true},
    {5, {'O', 'M'}, msg::kTitleOM, true},
};

}  // namespace

const Periodical& periodical(std::uint8_t code) { return kPeriodicals[code - 1]; }

const Periodical* findPeriodical(std::uint8_t first, std::uint8_t second) {
  for (const Periodical& row : kPeriodicals) {
    if ((first & 0xDF) == static_cast<std::uint8_t>(row.nameCode[0]) &&
        (second & 0xDF) == static_cast<std::uint8_t>(row.nameCode[1])) {
      return &row;
    }
  }
  return nullptr;
}

const Periodical* periodicalOfFileName(const std::uint8_t* name, std::size_t length) {
  if (length < 6) return nullptr;
  const std::uint8_t* tail = name + length - 6;
  const Periodical* row = findPeriodical(tail[0], tail[1]);
  if (row == nullptr) return nullptr;
  const bool txt = tail[2] == '.' && (tail[3] & 0xDF) == 'T' && (tail[4] & 0xDF) == 'X' &&
                   (tail[5] & 0xDF) == 'T';
  return txt ? row : nullptr;
}

}  // namespace mokuji
