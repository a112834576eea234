// The Shift-JIS output translation: a table built once with iconv, then a small state machine.
#include "platform/sjis_stream.hpp"

#include <iconv.h>

#include <cstring>

namespace mokuji {

namespace {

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

std::size_t encodeUtf8(char32_t c, std::uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
  out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 3;
}

// One conversion of a whole character; fails unless all of it converts into at most three bytes.
template <typename Glyph>
bool convert(iconv_t cd, const std::uint8_t* in, std::size_t length, Glyph& glyph) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char source[4];
  std::memcpy(source, in, length);
  char target[8];
  char* inPtr = source;
  std::size_t inLeft = length;
  char* outPtr = target;
  std::size_t outLeft = sizeof target;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
  const std::size_t produced = sizeof target - outLeft;
  if (inLeft != 0 || produced == 0 || produced > sizeof glyph.bytes) return false;
  glyph.length = static_cast<std::uint8_t>(produced);
  std::memcpy(glyph.bytes, target, produced);
  return true;
}

}  // namespace

bool SjisOutputStream::setUp(Encoding encoding, std::string& error) {
  rule_.reset();
  for (unsigned b = 0; b < 256; ++b) {
    single_[b].length = 1;
    single_[b].bytes[0] = static_cast<std::uint8_t>(b);
  }
  if (encoding == Encoding::ShiftJis) {
    for (std::size_t i = 0; i < kLeadCount * 256; ++i) {
      const std::size_t row = i / 256;
      pair_[i].length = 2;
      pair_[i].bytes[0] = static_cast<std::uint8_t>(row < 32 ? 0x80 + row : 0xE0 + row - 32);
      pair_[i].bytes[1] = static_cast<std::uint8_t>(i % 256);
    }
    return true;
  }

  const char* target = iconvName(encoding);
  const iconv_t fromSjis = iconv_open(target, "CP932");
  const iconv_t fromUtf8 = iconv_open(target, "UTF-8");
  bool ok = fromSjis != reinterpret_cast<iconv_t>(-1) && fromUtf8 != reinterpret_cast<iconv_t>(-1);
  Glyph geta;
  const std::uint8_t getaCode[2] = {0x81, 0xAC};
  if (ok) ok = convert(fromSjis, getaCode, 2, geta);

  if (ok) {
    single_[0xA0] = Glyph{1, {kStandIn}};
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
      const std::uint8_t byte = static_cast<std::uint8_t>(b);
      if (!convert(fromSjis, &byte, 1, single_[b])) single_[b] = Glyph{1, {kStandIn}};
    }
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<std::uint8_t>(trail))) continue;
        Glyph& glyph =
            pair_[pairIndex(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail))];
        glyph = geta;
        // 0xF040-0xF9FC is the user-defined area: iconv gives private-use code points that no
        // terminal has a glyph for.
        if (lead >= 0xF0 && lead <= 0xF9) continue;
        if (lead == 0x85) {
          const char32_t copied = copiedCharacter(static_cast<std::uint8_t>(trail));
          std::uint8_t utf8[4];
          if (copied != 0 && !convert(fromUtf8, utf8, encodeUtf8(copied, utf8), glyph)) {
            glyph = geta;
          }
          continue;
        }
        const std::uint8_t code[2] = {static_cast<std::uint8_t>(lead),
                                      static_cast<std::uint8_t>(trail)};
        if (!convert(fromSjis, code, 2, glyph)) glyph = geta;
      }
    }
  }
  if (fromSjis != reinterpret_cast<iconv_t>(-1)) iconv_close(fromSjis);
  if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8);
  if (!ok) error = std::string("cannot translate Shift-JIS (CP932) to ") + target;
  return ok;
}

void SjisOutputStream::show(const ShownCharacter& shown, ByteSink& sink) {
  switch (shown.kind) {
    case ShownCharacter::Kind::Single:
      put(single_[shown.byte], sink);
      return;
    case ShownCharacter::Kind::Pair:
      put(pair_[pairIndex(shown.byte, shown.trail)], sink);
      return;
    case ShownCharacter::Kind::Control:
    case ShownCharacter::Kind::StandIn:
      sink.put(&shown.byte, 1);
      return;
  }
}

void SjisOutputStream::write(const std::uint8_t* bytes, std::size_t count, OutputKind kind,
                             ByteSink& sink) {
  rule_.write(bytes, count, kind, [&](const ShownCharacter& shown) { show(shown, sink); });
}

void SjisOutputStream::endCharacter(ByteSink& sink) {
  rule_.endCharacter([&](const ShownCharacter& shown) { show(shown, sink); });
}

}  // namespace mokuji
