// Choosing the terminal's encoding from the command line or the locale.
#include "platform/encoding.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>

namespace mokuji {

namespace {

// The codeset name in capitals without '-' and '_', so "Shift_JIS", "SJIS" and "shift-jis" meet.
bool codesetIs(const char* codeset, const char* const* names) {
  char key[32];
  std::size_t n = 0;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_') continue;
    if (n + 1 >= sizeof key) return false;
    key[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  key[n] = '\0';
  for (; *names != nullptr; ++names) {
    if (std::strcmp(key, *names) == 0) return true;
  }
  return false;
}

constexpr const char* kShiftJisCodesets[] = {"SHIFTJIS", "SJIS",    "CP932",         "WINDOWS31J",
                                             "MS932",    "MSKANJI", "SHIFTJISX0213", nullptr};
constexpr const char* kEucJpCodesets[] = {"EUCJP", "EUCJPMS", "UJIS", "EUCJISX0213", nullptr};

}  // namespace

Encoding resolveEncoding(std::optional<Encoding> chosen, const char* codeset) {
  if (chosen) return *chosen;
  if (codeset == nullptr) return Encoding::Utf8;
  if (codesetIs(codeset, kShiftJisCodesets)) return Encoding::ShiftJis;
  if (codesetIs(codeset, kEucJpCodesets)) return Encoding::EucJp;
  return Encoding::Utf8;
}

Encoding setUpLocale(std::optional<Encoding> chosen) {
  setlocale(LC_ALL, "");
  return resolveEncoding(chosen, nl_langinfo(CODESET));
}

const char* iconvName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::ShiftJis:
      return "CP932";
    case Encoding::EucJp:
      return "EUC-JP-MS";
  }
  return "UTF-8";
}

}  // namespace mokuji
