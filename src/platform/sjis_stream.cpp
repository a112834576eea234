// The Shift-JIS output translation: a table built once with iconv, then a small state machine.
#include "platform/sjis_stream.hpp"

#include <iconv.h>

#include <cstring>

namespace mokuji {

namespace {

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

// UTF-8 of a BMP character.
template <typename Glyph>
void encodeUtf8(std::uint16_t c, Glyph& glyph) {
  if (c < 0x80) {
    glyph.length = 1;
    glyph.bytes[0] = static_cast<std::uint8_t>(c);
  } else if (c < 0x800) {
    glyph.length = 2;
    glyph.bytes[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    glyph.bytes[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  } else {
    glyph.length = 3;
    glyph.bytes[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    glyph.bytes[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool SjisOutputStream::setUp(Encoding encoding, std::string& error) {
  reset();
  encoding_ = encoding;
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
  bool ok = fromSjis != reinterpret_cast<iconv_t>(-1);
  Glyph geta;
  const std::uint8_t getaCode[2] = {kGetaCode >> 8, kGetaCode & 0xFF};
  if (ok) ok = convert(fromSjis, getaCode, 2, geta);

  // The rule (stand_in.hpp) passes on only codes CP932 has; one the output encoding lacks (an IBM
  // extension in EUC-JP) is shown as the geta mark as well.
  if (ok) {
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
      const std::uint8_t byte = static_cast<std::uint8_t>(b);
      if (!convert(fromSjis, &byte, 1, single_[b])) single_[b] = Glyph{1, {kStandIn}};
    }
    // UTF-8 is written from the characters of the CP932 table itself, without a conversion for
    // every code; any other encoding converts code by code.
    const std::uint16_t* characters = encoding == Encoding::Utf8 ? cp932Characters() : nullptr;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<std::uint8_t>(trail))) continue;
        Glyph& glyph =
            pair_[twoByteIndex(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail))];
        glyph = geta;
        if (characters != nullptr) {
          const std::uint16_t c = characters[twoByteIndex(static_cast<std::uint8_t>(lead),
                                                          static_cast<std::uint8_t>(trail))];
          if (c != 0) encodeUtf8(c, glyph);
          continue;
        }
        const std::uint8_t code[2] = {static_cast<std::uint8_t>(lead),
                                      static_cast<std::uint8_t>(trail)};
        if (!convert(fromSjis, code, 2, glyph)) glyph = geta;
      }
    }
  }
  if (fromSjis != reinterpret_cast<iconv_t>(-1)) iconv_close(fromSjis);
  if (!ok) error = std::string("cannot translate Shift-JIS (CP932) to ") + target;
  return ok;
}

void SjisOutputStream::show(const ShownCharacter& shown, ByteSink& sink) {
  switch (shown.kind) {
    case ShownCharacter::Kind::Single:
      put(single_[shown.byte], sink);
      return;
    case ShownCharacter::Kind::Pair:
      put(pair_[twoByteIndex(shown.byte, shown.trail)], sink);
      return;
    case ShownCharacter::Kind::Control:
    case ShownCharacter::Kind::StandIn:
      sink.put(&shown.byte, 1);
      return;
  }
}

void SjisOutputStream::showUtf8(const ShownUtf8& shown, ByteSink& sink) {
  if (encoding_ == Encoding::Utf8 && shown.originalLength > 0) {
    sink.put(shown.original, shown.originalLength);
  } else if (!shown.none) {
    show(shown.legacy, sink);
  }
}

void SjisOutputStream::write(const std::uint8_t* bytes, std::size_t count, OutputKind kind,
                             ByteSink& sink) {
  auto showOne = [&](const ShownCharacter& shown) { show(shown, sink); };
  auto showUtf8One = [&](const ShownUtf8& shown) { showUtf8(shown, sink); };
  // A character of one kind waiting for its rest ends where text of the other kind begins.
  if (kind == OutputKind::Utf8Data) {
    rule_.endCharacter(showOne);
    utf8Rule_.write(bytes, count, showUtf8One);
    return;
  }
  utf8Rule_.endCharacter(showUtf8One);
  rule_.write(bytes, count, kind, showOne);
}

void SjisOutputStream::endCharacter(ByteSink& sink) {
  rule_.endCharacter([&](const ShownCharacter& shown) { show(shown, sink); });
  utf8Rule_.endCharacter([&](const ShownUtf8& shown) { showUtf8(shown, sink); });
}

}  // namespace mokuji
