// Text from the command line or the terminal in UTF-8: the form of a batch keyword that a UTF-8
// index is searched with, which may hold characters Shift-JIS cannot.
#pragma once

#include <string>
#include <string_view>

#include "platform/encoding.hpp"

namespace mokuji {

// Converts text from the encoding to UTF-8, strictly: false when the bytes are not text in that
// encoding. UTF-8 is checked and taken as it is, Shift-JIS (CP932) goes by the CP932 table, EUC-JP
// through iconv.
[[nodiscard]] bool textToUtf8(Encoding from, std::string_view text, std::string& out);

}  // namespace mokuji
