// The table of what each two-byte code is shown as, from iconv's CP932 table.
#include "platform/stand_in.hpp"

#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "text/cp932.hpp"

namespace mokuji {

namespace {

constexpr std::size_t kTwoByteCodes = 64 * 256;

// The full-width katakana and signs for the half-width forms 0xA1-0xDF, in that order. The
// sound marks become their spacing forms, which take two columns like the copy they stand for.
constexpr char16_t kFullWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// What a code with lead byte 0x85 stands for, as a Unicode code point, or 0 when it is no copy.
// 0x8540-0x859E copy ASCII 0x21-0x7E (0x857F is no trail byte); 0x859F-0x85DD copy the
// half-width katakana 0xA1-0xDF. Both are shown in their full-width form.
char32_t copiedCharacter(std::uint8_t trail) {
  if (trail >= 0x40 && trail <= 0x9E && trail != 0x7F) {
    const unsigned ascii = 0x21u + (trail - 0x40u) - (trail > 0x7F ? 1u : 0u);
    return 0xFF01u + (ascii - 0x21u);
  }
  if (trail >= 0x9F && trail <= 0xDD) return kFullWidthKana[trail - 0x9Fu];
  return 0;
}

// One whole conversion; the number of bytes produced, 0 when it fails.
std::size_t convert(iconv_t cd, const char* in, std::size_t length, char* out, std::size_t room) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char source[8];
  std::memcpy(source, in, length);
  char* inPtr = source;
  std::size_t inLeft = length;
  char* outPtr = out;
  std::size_t outLeft = room;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0;
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0;
  return inLeft == 0 ? room - outLeft : 0;
}

// The Unicode character of every two-byte code, 0 where a code has none: glibc's CP932 table as
// the program was built with it (text/cp932.hpp, which the tests hold to the system's iconv).
// Converting the codes with iconv at every start took longer than searching a few megabytes.
struct Cp932Characters {
  std::uint16_t of[kTwoByteCodes] = {};

  Cp932Characters() {
    for (std::size_t i = 0; i < kTwoByteCodes; ++i) {
      const char16_t c = cp932_detail::kDecode.of[i];
      if (isTrailByte(static_cast<std::uint8_t>(i % 256)) && c != kNoCharacter) {
        of[i] = static_cast<std::uint16_t>(c);
      }
    }
  }
};

struct ShownCodes {
  std::uint16_t codes[kTwoByteCodes];

  ShownCodes() {
    const std::uint16_t* characters = cp932Characters();
    const iconv_t toCp932 = iconv_open("CP932", "UTF-32LE");
    for (std::size_t i = 0; i < kTwoByteCodes; ++i) {
      const std::size_t row = i / 256;
      const unsigned lead = row < 32 ? 0x80 + row : 0xE0 + row - 32;
      const unsigned trail = i % 256;
      const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
      codes[i] = kGetaCode;
      char out[8];
      if (lead == 0x85) {
        // A copy is shown as the CP932 code of the character it copies.
        const char32_t copied = copiedCharacter(static_cast<std::uint8_t>(trail));
        const char in[4] = {static_cast<char>(copied & 0xFF), static_cast<char>(copied >> 8 & 0xFF),
                            0, 0};
        if (copied != 0 && convert(toCp932, in, 4, out, sizeof out) == 2) {
          codes[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(out[0]) << 8 |
                                                static_cast<std::uint8_t>(out[1]));
        }
        continue;
      }
      // The user-defined area converts to private-use code points that no terminal has a glyph for.
      if (lead >= 0xF0 && lead <= 0xF9) continue;
      if (isTrailByte(static_cast<std::uint8_t>(trail)) && characters[i] != 0) codes[i] = code;
    }
    if (toCp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(toCp932);
  }
};

}  // namespace

const std::uint16_t* cp932Characters() {
  static const Cp932Characters table;  // static storage, built before any text is translated
  return table.of;
}

const std::uint16_t* shownTwoByteCodes() {
  static const ShownCodes table;  // static storage, built before any screen is written
  return table.codes;
}

}  // namespace mokuji
