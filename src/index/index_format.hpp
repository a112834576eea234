// How an index file is read: the byte that ends its records and the encoding of its text, settled
// from its first bytes and kept for the file.
//
// - Line ends. The first window that holds a line end decides (the first window, unless the file
//   opens with a line longer than a window): with a CR in it, CR ends a record, as always (CR LF
//   and CR files alike; a later LF without CR is a byte of a record); without, LF does (a later CR
//   is then a byte of a record), and the file's last line is a record even without its LF, as is
//   the text of a file with no line end at all.
// - Encoding. --index-encoding settles it; with auto, a UTF-8 byte order mark means UTF-8, and
//   otherwise the first window that holds a byte above 0x7F decides: UTF-8 when that window is
//   well-formed UTF-8 (a character its end cuts off counts for nothing), else Shift-JIS. Before
//   that window ASCII reads alike either way, and the file's keywords are taken as for UTF-8.
//   A byte order mark is never part of the first record.
// - A first window that holds a NUL byte, or opens with a UTF-16 byte order mark, is no index but
//   a binary file (or UTF-16 text, which has NULs too): the batch search refuses it; the dialogue
//   reads it as it always has, Shift-JIS with CR line ends (unless --index-encoding says UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/index_text.hpp"
#include "text/sjis.hpp"

namespace mokuji {

enum class IndexEncodingChoice : std::uint8_t { Auto, ShiftJis, Utf8 };

class IndexFormat {
 public:
  explicit IndexFormat(IndexEncodingChoice choice = IndexEncodingChoice::Auto) { reset(choice); }

  // A new file: nothing settled yet but what the choice settles.
  void reset(IndexEncodingChoice choice);

  // A window of the file as read, `count` bytes from file offset `offset` (`last`: through the end
  // of the file), before its records are searched: each settles the line end and the encoding
  // until they are.
  void observe(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset, bool last);

  bool started() const { return started_; }
  // Both the line end and the encoding settled: no later window changes anything.
  bool settled() const { return started_ && lineEndSettled_ && settled_; }
  // CR until settled.
  std::uint8_t lineEnd() const { return lineEnd_; }
  bool encodingSettled() const { return settled_; }
  // The encoding the file is read in: UTF-8 until settled (ASCII reads alike either way).
  IndexEncoding encoding() const { return settled_ ? encoding_ : IndexEncoding::Utf8; }
  const IndexText& text() const { return indexText(encoding()); }
  // Keywords for this file may hold characters CP932 cannot hold (it is not Shift-JIS).
  bool takesAnyCharacter() const { return encoding() == IndexEncoding::Utf8; }
  // The bytes of a byte order mark at offset 0, which belong to no record.
  std::size_t bomLength() const { return bomLength_; }
  bool binary() const { return binary_; }

 private:
  void settle(IndexEncoding encoding) {
    encoding_ = encoding;
    settled_ = true;
  }

  IndexEncodingChoice choice_ = IndexEncodingChoice::Auto;
  bool started_ = false;
  bool lineEndSettled_ = false;
  std::uint8_t lineEnd_ = kCR;
  bool settled_ = false;
  IndexEncoding encoding_ = IndexEncoding::ShiftJis;
  std::size_t bomLength_ = 0;
  bool binary_ = false;
};

}  // namespace mokuji
