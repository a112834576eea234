// The periodical table and the file-name rule.
#include "search/periodicals.hpp"

#include "console/messages.hpp"
#include "text/sjis.hpp"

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

std::string_view periodicalTitle(const Periodical& periodical) {
  std::string_view title = periodical.title;
  // The message opens with its CUP, which ends in 'H'.
  if (!title.empty() && title[0] == '\x1b') title.remove_prefix(title.find('H') + 1);
  while (title.size() >= 2 && title.substr(title.size() - 2) == "\x81\x40") {
    title.remove_suffix(2);
  }
  return title;
}

std::string_view periodicalName(const Periodical& periodical) {
  const std::string_view title = periodicalTitle(periodical);
  // Character by character, so that a trail byte 0x81 followed by a lead 0x40 is never taken for
  // the space.
  for (std::size_t i = 0; i < title.size();) {
    const auto b = static_cast<std::uint8_t>(title[i]);
    if (b == 0x81 && i + 1 < title.size() && title[i + 1] == '\x40') return title.substr(0, i);
    i += isLeadByte(b) ? 2 : 1;
  }
  return title;
}

}  // namespace mokuji
