// Preparing a keyword for a UTF-8 index, and the bytes its twin takes.
#include "match/utf8_keyword.hpp"

namespace mokuji {

std::size_t twinBytes(const std::uint8_t* utf8, std::size_t count) {
  std::size_t bytes = 0;
  const std::uint8_t* const end = utf8 + count;
  for (const std::uint8_t* p = utf8; p < end;) {
    const DecodedCharacter c = decodeUtf8(p, end);
    const std::uint16_t code = c.valid ? cp932Code(c.value) : 0;
    bytes += code < 0x100 ? 1 : 2;  // kNoCp932 counts as two
    p += c.length;
  }
  return bytes;
}

std::size_t prepareUtf8Keyword(const std::uint8_t* typed, std::size_t count, MatchMode mode,
                               std::uint8_t* out) {
  std::size_t written = 0;
  const std::uint8_t* const end = typed + count;
  // A line end ends the keyword: no match may hold the record's own.
  for (const std::uint8_t* p = typed; p < end && *p != kCR && *p != kLF;) {
    const DecodedCharacter c = decodeUtf8(p, end);
    if (!c.valid) return 0;
    const Utf8Unit unit = unitOf(c, mode);
    if (written + unit.size > kUtf8WorkingRoom) return 0;
    for (std::size_t i = 0; i < unit.size; ++i) out[written++] = unit.bytes[i];
    p += c.length;
  }
  return written;
}

}  // namespace mokuji
