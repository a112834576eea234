// Typed text on its way in: the terminal's UTF-8 (or EUC-JP), IME input included, collected byte
// by byte and handed to the program as Shift-JIS key bytes.
//
// A complete character becomes one Shift-JIS byte, or two (lead byte first). A character that
// Shift-JIS cannot hold, and a broken sequence, become an Unrepresentable key (the former with
// the character, which a keyword for a UTF-8 index may hold); the byte that broke a sequence is
// then taken again on its own, so a typed letter is never lost.
#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding.hpp"
#include "platform/key_event.hpp"

namespace mokuji {

// What one typed byte gives the program: up to three keys, in order.
struct TypedKeys {
  KeyEvent values[3] = {};
  int count = 0;

  void add(KeyEvent value) { values[count++] = value; }
};

class TypedTextDecoder {
 public:
  TypedTextDecoder() = default;
  TypedTextDecoder(const TypedTextDecoder&) = delete;
  TypedTextDecoder& operator=(const TypedTextDecoder&) = delete;
  ~TypedTextDecoder();

  // The encoding of typed text: UTF-8 or EUC-JP. Shift-JIS needs no decoder and is refused.
  [[nodiscard]] bool setUp(Encoding typed, std::string& error);

  TypedKeys feed(std::uint8_t byte);
  // A character has begun and not yet ended.
  bool midCharacter() const { return need_ > 0; }

  // The bytes of the last character that became keys, or an Unrepresentable key with its
  // character (a broken sequence becomes none).
  std::size_t lastForm(std::uint8_t* out, std::size_t room) const;

 private:
  // How many bytes a character starting with this byte takes; 0 when no character starts so.
  std::size_t sequenceLength(std::uint8_t first) const;
  bool isContinuation(std::uint8_t b) const;
  void convertPending(TypedKeys& keys);
  // The character of the pending bytes, or 0 when they are none.
  char32_t pendingCharacter() const;

  Encoding typed_ = Encoding::Utf8;
  void* cd_ = nullptr;       // iconv_t, to CP932
  void* unicode_ = nullptr;  // iconv_t, to UTF-32 (for EUC-JP's characters CP932 lacks)
  std::uint8_t pending_[4] = {};
  std::size_t have_ = 0;
  std::size_t need_ = 0;
  std::uint8_t form_[4] = {};
  std::size_t formLength_ = 0;
};

}  // namespace mokuji
