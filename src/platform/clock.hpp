// The day, as a reading list's heading gives it.
#pragma once

#include <cstddef>

namespace mokuji {

inline constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD

// Today's date in the local time zone, as YYYY-MM-DD (ASCII) followed by NUL.
void localDate(char (&out)[kDateLength + 1]);

}  // namespace mokuji
