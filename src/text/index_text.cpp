// The character rules of index text: Shift-JIS and UTF-8.
#include "text/index_text.hpp"

#include <cstring>

#include "text/sjis.hpp"
#include "text/utf8.hpp"

namespace mokuji {

namespace {

class ShiftJisText final : public IndexText {
 public:
  IndexEncoding encoding() const override { return IndexEncoding::ShiftJis; }

  std::size_t characterLength(const std::uint8_t* p, const std::uint8_t* end) const override {
    return isLeadByte(*p) && end - p >= 2 ? 2 : 1;
  }

  bool isPartial(const std::uint8_t* p, std::size_t length) const override {
    return length == 1 && isLeadByte(*p);
  }

  std::size_t columns(const std::uint8_t*, std::size_t length) const override { return length; }

  const std::uint8_t* findAscii(const std::uint8_t* p, const std::uint8_t* end,
                                std::uint8_t ascii) const override {
    // No byte below 0x40 is a trail byte of a real character, but the walk pairs a lead byte with
    // whatever follows it: a found byte counts only where the lead bytes before it pair off.
    for (const std::uint8_t* from = p; from < end;) {
      const auto* hit = static_cast<const std::uint8_t*>(std::memchr(from, ascii, end - from));
      if (hit == nullptr) return end;
      const std::uint8_t* q = hit;
      while (q > p && isLeadByte(q[-1])) --q;
      if (((hit - q) & 1) == 0) return hit;
      from = hit + 1;
    }
    return end;
  }

  // The lead bytes just before the last byte pair off from the first of them: when they are odd
  // in number, the last of them takes the last byte as its trail.
  const std::uint8_t* lastCharacter(const std::uint8_t* p, const std::uint8_t* end) const override {
    const std::uint8_t* q = end - 1;
    while (q > p && isLeadByte(q[-1])) --q;
    return ((end - 1 - q) & 1) != 0 ? end - 2 : end - 1;
  }
};

class Utf8Text final : public IndexText {
 public:
  IndexEncoding encoding() const override { return IndexEncoding::Utf8; }

  std::size_t characterLength(const std::uint8_t* p, const std::uint8_t* end) const override {
    return decodeUtf8(p, end).length;
  }

  bool isPartial(const std::uint8_t*, std::size_t) const override { return false; }

  std::size_t columns(const std::uint8_t* p, std::size_t length) const override {
    return appearanceOf(decodeUtf8(p, p + length)).columns;
  }

  // An ASCII byte is never part of a longer character.
  const std::uint8_t* findAscii(const std::uint8_t* p, const std::uint8_t* end,
                                std::uint8_t ascii) const override {
    const void* hit = std::memchr(p, ascii, static_cast<std::size_t>(end - p));
    return hit == nullptr ? end : static_cast<const std::uint8_t*>(hit);
  }
};

}  // namespace

const IndexText& utf8Text() {
  static const Utf8Text text;
  return text;
}

const IndexText& shiftJisText() {
  static const ShiftJisText text;
  return text;
}

}  // namespace mokuji
