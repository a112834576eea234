// Texts from outside on line 24: their columns, where they are cut, and how they are written.
#include "console/bottom_line.hpp"

#include "text/sjis.hpp"

namespace mokuji {

namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kStandInByte = '?';

// The bytes of the character at `at`: a lead byte and its trail, or one byte (a lead byte without
// a trail is shown as one stand-in).
std::size_t characterAt(OutsideText text, std::size_t at) {
  if (isLeadByte(text.bytes[at]) && at + 1 < text.length && isTrailByte(text.bytes[at + 1])) {
    return 2;
  }
  return 1;
}

bool isControl(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

}  // namespace

std::size_t shownColumns(OutsideText text) {
  // A character takes a column for each of its bytes, and the stand-in one for its one byte.
  return text.length;
}

std::size_t wordCut(OutsideText text, std::size_t columns) {
  if (shownColumns(text) <= columns) return text.length;
  std::size_t fits = 0;     // the characters that fit end here
  std::size_t wordEnd = 0;  // and the last whole word among them here
  while (fits < text.length) {
    const std::size_t n = characterAt(text, fits);
    if (text.bytes[fits] == kSpace) wordEnd = fits;
    if (fits + n > columns) break;
    fits += n;
  }
  // A word that ends at the limit is whole too: the space after it is the one that does not fit.
  while (wordEnd > 0 && text.bytes[wordEnd - 1] == kSpace) --wordEnd;
  return wordEnd > 0 ? wordEnd : fits;
}

std::size_t tailStart(OutsideText text, std::size_t columns) {
  std::size_t left = shownColumns(text);
  std::size_t at = 0;
  while (at < text.length && left > columns) {
    const std::size_t n = characterAt(text, at);
    at += n;
    left -= n;
  }
  return at;
}

void writeShown(Console& console, OutsideText text) {
  std::uint8_t chunk[128];
  std::size_t used = 0;
  auto flush = [&] {
    (void)console.writeBytes(kConsoleHandle, chunk, used);  // the console never fails
    used = 0;
  };
  for (std::size_t at = 0; at < text.length;) {
    const std::size_t n = characterAt(text, at);
    if (used + 2 > sizeof chunk) flush();
    const std::uint8_t b = text.bytes[at];
    if (n == 2) {
      chunk[used++] = b;
      chunk[used++] = text.bytes[at + 1];
    } else {
      chunk[used++] = isControl(b) || isLeadByte(b) ? kStandInByte : b;
    }
    at += n;
  }
  if (used > 0) flush();
}

void writeFitted(Console& console, OutsideText text, std::size_t columns) {
  if (shownColumns(text) <= columns) {
    writeShown(console, text);
    return;
  }
  const std::size_t ellipsis = msg::kEllipsis.size();  // one column a byte
  const std::size_t room = columns > ellipsis ? columns - ellipsis : 0;
  writeShown(console, OutsideText{text.bytes, wordCut(text, room)});
  console.printMessage(msg::kEllipsis);
}

}  // namespace mokuji
