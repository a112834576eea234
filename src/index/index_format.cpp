// Settling how an index file is read from its first windows.
#include "index/index_format.hpp"

#include <cstring>

#include "text/utf8.hpp"

namespace mokuji {

// Settles a file's line end and encoding from successive windows. An explicit choice fixes the
// encoding here at once; observe then needs the window at offset 0 first, which alone can set the
// binary flag and the mark's length, and later windows fill in only what is still open.
void IndexFormat::reset(IndexEncodingChoice choice) {
  choice_ = choice;
  started_ = false;
  lineEndSettled_ = false;
  lineEnd_ = kCR;
  settled_ = false;
  encoding_ = IndexEncoding::ShiftJis;
  bomLength_ = 0;
  binary_ = false;
  if (choice == IndexEncodingChoice::ShiftJis) settle(IndexEncoding::ShiftJis);
  if (choice == IndexEncodingChoice::Utf8) settle(IndexEncoding::Utf8);
}

void IndexFormat::observe(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
                          bool last) {
  std::size_t text = 0;  // where the file's text starts in the window
  if (offset == 0 && !started_) {
    started_ = true;
    const bool utf16 = count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                      (bytes[0] == 0xFE && bytes[1] == 0xFF));
    binary_ = utf16 || (count > 0 && std::memchr(bytes, 0, count) != nullptr);
    if (choice_ != IndexEncodingChoice::ShiftJis && count >= 3 &&
        std::memcmp(bytes, kUtf8Bom, 3) == 0) {
      bomLength_ = 3;
      settle(IndexEncoding::Utf8);
    }
    // Returning early keeps the CR that reset put in lineEnd_, whatever LFs the binary data holds.
    if (binary_ && choice_ == IndexEncodingChoice::Auto && bomLength_ == 0) {
      settle(IndexEncoding::ShiftJis);  // read as it always was
      lineEndSettled_ = true;
      return;
    }
    text = bomLength_;
  } else if (offset == 0) {
    text = bomLength_;
  }
  if (!lineEndSettled_ && started_) {
    const std::uint8_t* from = bytes + text;
    const std::size_t n = count - text;
    // CR is tested first, so a window holding both keeps CR even where an LF comes earlier.
    if (std::memchr(from, kCR, n) != nullptr) {
      lineEndSettled_ = true;
    } else if (last || std::memchr(from, kLF, n) != nullptr) {
      lineEnd_ = kLF;
      lineEndSettled_ = true;
    }
  }
  if (settled_) return;
  bool high = false;
  std::size_t i = 0;
  // Of 20 bytes, two words are tested here and the last 4 singly below; a high bit ends both
  // loops.
  for (; i + 8 <= count && !high; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    high = (word & 0x8080808080808080ull) != 0;
  }
  for (; i < count && !high; ++i) high = bytes[i] > 0x7F;
  // A window of pure ASCII leaves settled_ false, so the next window is tried.
  if (high) settle(isValidUtf8(bytes, count) ? IndexEncoding::Utf8 : IndexEncoding::ShiftJis);
}

}  // namespace mokuji
