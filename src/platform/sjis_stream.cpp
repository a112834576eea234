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
  const bool ok = buildGlyphs(encoding, error);
  if (ok) finishTables(encoding);
  return ok;
}

void SjisOutputStream::finishTables(Encoding encoding) {
  sameBytes_ = encoding == Encoding::ShiftJis;
  blocks_ = sjisBlocks();
  // Each code takes the output of the code it is shown as. A shown code is shown as itself, so
  // its own entry is never changed, and the order of the walk does not matter.
  const std::uint16_t* shown = shownTwoByteCodes();
  for (std::size_t i = 0; i < kLeadCount * 256; ++i) {
    if (!isTrailByte(static_cast<std::uint8_t>(i % 256))) continue;
    const std::uint16_t code = shown[i];
    pair_[i] = pair_[twoByteIndex(static_cast<std::uint8_t>(code >> 8),
                                  static_cast<std::uint8_t>(code & 0xFF))];
    const std::size_t row = i / 256;
    const auto lead = static_cast<std::uint8_t>(row < 32 ? 0x80 + row : 0xE0 + row - 32);
    if (code == (lead << 8 | (i % 256))) selfShown_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  // Each row's two longest ranges of self-shown codes.
  for (std::size_t row = 0; row < kLeadCount; ++row) {
    struct Range {
      unsigned low = 0xFF;
      unsigned span = 0;
      unsigned length = 0;
    } best[2];
    unsigned from = 0;
    unsigned length = 0;
    for (unsigned trail = 0x40; trail <= 0xFD; ++trail) {
      const std::size_t i = row * 256 + trail;
      const bool self =
          trail == 0x7F || (trail <= 0xFC && ((selfShown_[i / 64] >> (i % 64)) & 1u) != 0);
      if (self) {
        if (length++ == 0) from = trail;
        continue;
      }
      const Range range{from, length - 1, length};
      if (length > best[0].length) {
        best[1] = best[0];
        best[0] = range;
      } else if (length > best[1].length) {
        best[1] = range;
      }
      length = 0;
    }
    for (int k = 0; k < 2; ++k) {
      ranges_.low[k][row] = static_cast<std::uint8_t>(best[k].low);
      ranges_.span[k][row] = static_cast<std::uint8_t>(best[k].span);
    }
  }
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const Glyph standIn{1, {kStandIn}};
    Glyph data = single_[b];
    if (byte == 0xA0 ||
        ((byte < 0x20 || byte == 0x7F) && byte != kCR && byte != kLF && byte != kBEL)) {
      data = standIn;
    } else if (byte < 0x20) {
      data = Glyph{1, {byte}};
    }
    dataSingle_[static_cast<int>(DataUse::Data)][b] = data;
    dataSingle_[static_cast<int>(DataUse::Field)][b] = isFieldStandIn(byte) ? standIn : data;
    Glyph json = data;
    if (byte == '"' || byte == '\\') json = Glyph{2, {'\\', byte}};
    if (byte == kCR || byte == kLF || byte == kBEL) json = Glyph{kEscapeLength, {byte}};
    dataSingle_[static_cast<int>(DataUse::JsonString)][b] = json;
  }
}

bool SjisOutputStream::buildGlyphs(Encoding encoding, std::string& error) {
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// sjis_blocks_avx2.cpp and sjis_blocks_avx512.cpp: to be called only where the processor runs
// AVX2, and AVX-512BW.
std::size_t translateBlocksAvx2(const std::uint8_t*& p, const std::uint8_t* end,
                                const SjisBlockTables& tables, std::uint8_t* out);
std::size_t translateBlocksAvx512(const std::uint8_t*& p, const std::uint8_t* end,
                                  const SjisBlockTables& tables, std::uint8_t* out);
#endif

SjisBlocks sjisBlocks(bool widest) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (widest && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi")) {
    return &translateBlocksAvx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")) return &translateBlocksAvx2;
#endif
  return nullptr;
}

std::size_t SjisOutputStream::translate(const std::uint8_t* bytes, std::size_t count, DataUse use,
                                        std::uint8_t* out) {
  const Glyph* const single = dataSingle_[static_cast<int>(use)];
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  std::uint8_t* o = out;
  // A UTF-8 character waiting for its rest ends where Shift-JIS text begins, as in write().
  utf8Rule_.endCharacter([&](const ShownUtf8&) { *o++ = kStandIn; });
  std::uint8_t lead = 0;
  if (count > 0 && rule_.takeWaitingLead(lead)) {
    if (isTrailByte(*p)) {
      const Glyph& glyph = pair_[twoByteIndex(lead, *p)];
      std::memcpy(o, glyph.bytes, sizeof glyph.bytes);
      o += glyph.length;
      ++p;
    } else {
      *o++ = kStandIn;
    }
  }
  o += translateFrom(p, end, single, o);
  if (p < end) rule_.leaveWaiting(*p);  // a lead byte whose trail is still to come
  return static_cast<std::size_t>(o - out);
}

// Every character of [p, end) but a last lead byte, which is left at p: whole blocks by the block
// kernel where the processor has one, the rest a character at a time. Each glyph's three bytes
// are stored whatever its length: the room of kMostBytesPerByte a byte allows it.
std::size_t SjisOutputStream::translateFrom(const std::uint8_t*& p, const std::uint8_t* end,
                                            const Glyph* single, std::uint8_t* out) {
  std::uint8_t* o = out;
  const SjisBlockTables tables{pair_, single, selfShown_, &ranges_, sameBytes_};
  constexpr auto kBlock = static_cast<std::ptrdiff_t>(kSjisBlockBytes);
  // The block kernels need this much text (sjis_blocks.hpp), and take a shorter one slower.
  constexpr std::ptrdiff_t kShortestBlockText = 16;
  // Where the block kernel is tried again once it has left a block to the characters.
  const std::uint8_t* blocksFrom = p;
  while (p < end) {
    // A short text (a field of a few characters) costs more to set out as a block.
    const bool blocks = blocks_ != nullptr && end - p >= kShortestBlockText;
    if (blocks && p >= blocksFrom) {
      o += blocks_(p, end, tables, o);
      blocksFrom = p + kBlock;
      continue;
    }
    const std::uint8_t* const stop = blocks && blocksFrom < end ? blocksFrom : end;
    if (sameBytes_) {
      // A run of characters that are their own output, copied whole.
      const std::uint8_t* const run = p;
      while (p < stop) {
        const std::uint8_t b = *p;
        if (isLeadByte(b)) {
          if (end - p < 2) break;
          const Glyph& glyph = pair_[twoByteIndex(b, p[1])];
          if (!isTrailByte(p[1]) || glyph.length != 2 || glyph.bytes[0] != b ||
              glyph.bytes[1] != p[1]) {
            break;
          }
          p += 2;
        } else {
          if (single[b].length != 1 || single[b].bytes[0] != b) break;
          ++p;
        }
      }
      std::memcpy(o, run, static_cast<std::size_t>(p - run));
      o += p - run;
      if (p >= stop) continue;
    }
    const std::uint8_t b = *p;
    if (isLeadByte(b)) {
      if (end - p < 2) break;
      if (isTrailByte(p[1])) {
        const Glyph& glyph = pair_[twoByteIndex(b, p[1])];
        std::memcpy(o, glyph.bytes, sizeof glyph.bytes);
        o += glyph.length;
        p += 2;
      } else {
        *o++ = kStandIn;  // the byte after it is a character of its own
        ++p;
      }
      continue;
    }
    const Glyph& glyph = single[b];
    if (glyph.length == kEscapeLength) {
      static constexpr char kHex[] = "0123456789abcdef";
      const std::uint8_t escape[6] = {'\\',
                                      'u',
                                      '0',
                                      '0',
                                      static_cast<std::uint8_t>(kHex[b >> 4]),
                                      static_cast<std::uint8_t>(kHex[b & 0xF])};
      std::memcpy(o, escape, sizeof escape);
      o += sizeof escape;
    } else {
      std::memcpy(o, glyph.bytes, sizeof glyph.bytes);
      o += glyph.length;
    }
    ++p;
  }
  return static_cast<std::size_t>(o - out);
}

void SjisOutputStream::endCharacter(ByteSink& sink) {
  rule_.endCharacter([&](const ShownCharacter& shown) { show(shown, sink); });
  utf8Rule_.endCharacter([&](const ShownUtf8& shown) { showUtf8(shown, sink); });
}

}  // namespace mokuji
