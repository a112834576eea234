// Converting text to UTF-8.
#include "platform/utf8_text.hpp"

#include <errno.h>
#include <iconv.h>

#include <cstdint>

#include "text/cp932.hpp"
#include "text/sjis.hpp"
#include "text/utf8.hpp"

namespace mokuji {

namespace {

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Appends to out character by character, so on failure out keeps what was converted before the bad
// code.
bool fromShiftJis(std::string_view text, std::string& out) {
  const std::uint8_t* p = bytesOf(text);
  const std::uint8_t* const end = p + text.size();
  while (p < end) {
    std::uint16_t code = *p;
    std::size_t length = 1;
    if (isLeadByte(*p)) {
      // A lead byte at the very end has no trail to read.
      if (end - p < 2) return false;
      code = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
      length = 2;
    }
    const char16_t c = cp932Character(code);
    if (c == kNoCharacter) return false;
    // A char16_t value needs at most three bytes in UTF-8: code 0x82A0 is U+3042 and becomes E3 81
    // 82.
    std::uint8_t form[4];
    const std::size_t n = encodeUtf8(c, form);
    out.append(reinterpret_cast<const char*>(form), n);
    p += length;
  }
  return true;
}

bool fromEucJp(std::string_view text, std::string& out) {
  const iconv_t cd = iconv_open("UTF-8", iconvName(Encoding::EucJp));
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv wants a pointer to non-const input, hence the copy.
  std::string source(text);
  char* in = source.data();
  std::size_t inLeft = source.size();
  bool ok = true;
  while (inLeft > 0 && ok) {
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const bool failed = iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
    out.append(buffer, sizeof buffer - outLeft);
    // E2BIG only means the buffer is full. iconv has moved in and inLeft past what it converted,
    // so the next round goes on from there. Other errors, a character cut off at the end included,
    // make the result false.
    ok = !failed || errno == E2BIG;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

// The text must not be a view into out, which is cleared first. UTF-8 input is checked to its end
// before it is copied, so a bad sequence leaves out empty.
bool textToUtf8(Encoding from, std::string_view text, std::string& out) {
  out.clear();
  switch (from) {
    case Encoding::Utf8: {
      const std::uint8_t* p = bytesOf(text);
      const std::uint8_t* const end = p + text.size();
      while (p < end) {
        const DecodedCharacter c = decodeUtf8(p, end);
        if (!c.valid) return false;
        p += c.length;
      }
      out.assign(text);
      return true;
    }
    case Encoding::ShiftJis:
      return fromShiftJis(text, out);
    case Encoding::EucJp:
      return fromEucJp(text, out);
  }
  return false;
}

}  // namespace mokuji
