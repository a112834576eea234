// The character rules of an index file's text, behind one interface: every walk over record text
// that is not Shift-JIS by nature (splitting a record into fields, wrapping a field on the screen
// and on paper, marking matches) steps from character to character through it, so that another
// encoding of index files is one more implementation of it.
//
// What is Shift-JIS by nature stays with the Shift-JIS implementation and may work on bytes: the
// fold tables and the matchers' vector kernels, the output translation and its stand-in rule. A
// UTF-8 index is read through the second implementation, whose characters count as the CP932
// codes of its Shift-JIS twin (cp932.hpp, utf8.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

enum class IndexEncoding : std::uint8_t { ShiftJis, Utf8 };

class IndexText {
 public:
  virtual IndexEncoding encoding() const = 0;

  // The bytes of the character that starts at p (p < end): at least 1, at most end - p. A
  // character whose bytes run past end is cut there.
  virtual std::size_t characterLength(const std::uint8_t* p, const std::uint8_t* end) const = 0;

  // Whether [p, p + length), as characterLength gave it, is only the start of a character whose
  // other bytes are missing (a Shift-JIS lead byte at the end; never in UTF-8, where the bytes of
  // a cut sequence are each a bad byte).
  virtual bool isPartial(const std::uint8_t* p, std::size_t length) const = 0;

  // The columns the character takes in the record's layout on screen and paper.
  virtual std::size_t columns(const std::uint8_t* p, std::size_t length) const = 0;

  // The first position in [p, end) that starts a character and holds `ascii` (a byte below 0x40,
  // such as the comma), or end when there is none. p must start a character.
  virtual const std::uint8_t* findAscii(const std::uint8_t* p, const std::uint8_t* end,
                                        std::uint8_t ascii) const = 0;

  // The start of the last character of [p, end), p < end and p a character start: where the walk
  // from p by characterLength comes last. An encoding whose characters can be told from their
  // end finds it from there.
  virtual const std::uint8_t* lastCharacter(const std::uint8_t* p, const std::uint8_t* end) const {
    const std::uint8_t* last = p;
    for (const std::uint8_t* q = p; q < end; q += characterLength(q, end)) last = q;
    return last;
  }

 protected:
  ~IndexText() = default;
};

// Shift-JIS: a lead byte and the byte after it, whatever its value, are one character of two
// columns; every other byte is a character of one column.
const IndexText& shiftJisText();

// UTF-8: a well-formed sequence is one character, every other byte a bad byte of its own; the
// columns are those of the character's CP932 code, or the terminal's (utf8.hpp).
const IndexText& utf8Text();

inline const IndexText& indexText(IndexEncoding encoding) {
  return encoding == IndexEncoding::Utf8 ? utf8Text() : shiftJisText();
}
}  // namespace mokuji
