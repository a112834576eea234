// The encodings the terminal and the printer can speak, and how a locale's codeset selects one.
//
// The program itself speaks Shift-JIS only; these names say what the bytes become on the way out
// and what typed text is on the way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mokuji {

enum class Encoding : std::uint8_t { Utf8, ShiftJis, EucJp };

// The encoding chosen on the command line, or without a choice the locale's: a Shift-JIS codeset
// passes bytes through, EUC-JP is translated to, and every other codeset (UTF-8, but also the C
// locale's ASCII) gets UTF-8. `codeset` may be null.
Encoding resolveEncoding(std::optional<Encoding> chosen, const char* codeset);

// Sets the program's locale up from the environment and returns the encoding it speaks: the
// chosen one, or the locale's.
Encoding setUpLocale(std::optional<Encoding> chosen);

// The iconv name of the encoding. Shift-JIS is CP932, whose table keeps 0x5C a backslash and
// knows the vendor rows; EUC-JP is its counterpart with the same vendor rows.
const char* iconvName(Encoding encoding);

// Text of the machine in the encoding (a file name, a folder), as Shift-JIS for the screen: a
// character that Shift-JIS cannot hold, and a byte that is no character of the encoding, become
// the one-column stand-in. Writes at most `room` bytes to `out` and returns how many; of a text
// longer than `room` its end is kept. Shift-JIS is copied as it is.
std::size_t shownAsShiftJis(Encoding from, const std::uint8_t* text, std::size_t count,
                            std::uint8_t* out, std::size_t room);

}  // namespace mokuji
