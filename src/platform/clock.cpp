// The local date.
#include "platform/clock.hpp"

#include <time.h>

#include <cstdio>

namespace mokuji {

void localDate(char (&out)[kDateLength + 1]) {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    std::snprintf(out, sizeof out, "%s", "0000-00-00");
    return;
  }
  // The remainders hold each number to its printed width, so the text is exactly ten characters
  // and fits with its NUL: a year of 12024 would print as 2024.
  const unsigned year = static_cast<unsigned>(local.tm_year + 1900) % 10000;
  const unsigned month = static_cast<unsigned>(local.tm_mon + 1) % 100;
  const unsigned day = static_cast<unsigned>(local.tm_mday) % 100;
  std::snprintf(out, sizeof out, "%04u-%02u-%02u", year, month, day);
}

}  // namespace mokuji
