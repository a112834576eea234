// Choosing the terminal's encoding from the command line or the locale.
#include "platform/encoding.hpp"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>

#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

// The codeset name in capitals without '-' and '_', so "Shift_JIS", "SJIS" and "shift-jis" meet.
bool codesetIs(const char* codeset, const char* const* names) {
  char key[32];
  std::size_t n = 0;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_') continue;
    // A name with 32 or more characters besides the separators equals no listed name, so it is
    // turned down rather than cut to fit.
    if (n + 1 >= sizeof key) return false;
    key[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  key[n] = '\0';
  for (; *names != nullptr; ++names) {
    if (std::strcmp(key, *names) == 0) return true;
  }
  return false;
}

// Entries are compared with the folded key, so they must be capitals without separators; the null
// pointer ends the search.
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
  // This comes first because nl_langinfo reports the codeset of the locale in force, which until
  // then is the C locale.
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

std::size_t shownAsShiftJis(Encoding from, const std::uint8_t* text, std::size_t count,
                            std::uint8_t* out, std::size_t room) {
  const bool utf8 = from == Encoding::Utf8;
  // Only UTF-8 marks its later bytes by value; in the other two encodings a second byte can look
  // like a first one, so the test is false there.
  auto isContinuation = [utf8](std::uint8_t b) { return utf8 && (b & 0xC0) == 0x80; };
  // The cut may fall inside a UTF-8 character, whose leftover bytes are dropped too: two
  // three-byte characters with room for 4 lose 2 bytes, then 1 more, and the last character stays
  // whole.
  if (count > room) {
    text += count - room;
    count = room;
    while (count > 0 && isContinuation(*text)) {
      ++text;
      --count;
    }
  }
  if (from == Encoding::ShiftJis) {
    std::memcpy(out, text, count);
    return count;
  }
  const iconv_t conversion = iconv_open("CP932", iconvName(from));
  if (conversion == reinterpret_cast<iconv_t>(-1)) {
    // Only ASCII can be told without the conversion.
    for (std::size_t i = 0; i < count; ++i) out[i] = text[i] < 0x80 ? text[i] : kStandIn;
    return count;
  }
  char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(text));
  std::size_t inLeft = count;
  char* to = reinterpret_cast<char*>(out);
  std::size_t outLeft = room;
  while (inLeft > 0 && outLeft > 0) {
    // iconv moves both pointers and both counts past what it converted, so after a failure `in`
    // stands at the sequence it could not take and the loop resumes behind it.
    if (iconv(conversion, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;
    // One stand-in for the character (and for the rest of its UTF-8 form).
    *to++ = static_cast<char>(kStandIn);
    --outLeft;
    ++in;
    --inLeft;
    while (inLeft > 0 && isContinuation(static_cast<std::uint8_t>(*in))) {
      ++in;
      --inLeft;
    }
    // The null arguments put the conversion back in its initial state, since the input was moved
    // on by hand.
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(conversion);
  return room - outLeft;
}

}  // namespace mokuji
