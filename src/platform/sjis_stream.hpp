// Shift-JIS on its way to the terminal or the printer: a streaming translation into the output
// encoding that keeps the screen's columns and never lets data act as a command.
//
// The program writes a two-byte character as two one-byte writes, so a lead byte waits for its
// trail byte across calls. Every character comes out in the columns its Shift-JIS form takes:
// a two-byte character in two (an unknown one as the geta mark, U+3013), a one-byte character
// in one (an unknown one, and a lead byte without a possible trail, as '?'); which codes are
// unknown is the stand-in rule's to say, the same for every encoding.
//
// UTF-8 data (OutputKind::Utf8Data, the text of a UTF-8 index) takes the same way by its own rule
// (utf8_stand_in.hpp): to a UTF-8 output as it is, to any other as the CP932 character it counts
// as, through the same translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/encoding.hpp"
#include "platform/platform.hpp"
#include "platform/stand_in.hpp"
#include "platform/utf8_stand_in.hpp"

namespace mokuji {

// Where translated bytes go.
class ByteSink {
 public:
  virtual void put(const std::uint8_t* bytes, std::size_t count) = 0;

 protected:
  ~ByteSink() = default;
};

class SjisOutputStream {
 public:
  // Builds the translation of every character for the encoding (iconv is used here only).
  // Returns false with a one-line reason when the system cannot convert to it.
  [[nodiscard]] bool setUp(Encoding encoding, std::string& error);

  // Translates bytes to the sink by the stand-in rule (stand_in.hpp, utf8_stand_in.hpp).
  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind, ByteSink& sink);

  // A lead byte still waiting for its trail, or the first bytes of a UTF-8 character, are shown
  // as the stand-in (at the end of output, or before the screen is cleared).
  void endCharacter(ByteSink& sink);

  // Forgets a waiting lead byte (at the start of a print job).
  void reset() {
    rule_.reset();
    utf8Rule_.reset();
  }

 private:
  struct Glyph {
    std::uint8_t length = 0;
    std::uint8_t bytes[3] = {};
  };
  static constexpr std::size_t kLeadCount = 64;  // 0x80-0x9F and 0xE0-0xFF

  static void put(const Glyph& glyph, ByteSink& sink) { sink.put(glyph.bytes, glyph.length); }
  void show(const ShownCharacter& shown, ByteSink& sink);

  void showUtf8(const ShownUtf8& shown, ByteSink& sink);

  Encoding encoding_ = Encoding::Utf8;
  Glyph single_[256];
  Glyph pair_[kLeadCount * 256];
  StandInRule rule_;
  Utf8StandInRule utf8Rule_;
};

}  // namespace mokuji
