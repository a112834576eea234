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
#include "platform/sjis_blocks.hpp"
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

// What translate() makes of the control bytes of data (Data: CR, LF and BEL act, the others are
// the stand-in): Field shows LF and BEL as the stand-in too (isFieldStandIn), as a record's field
// on a line of its own needs; JsonString, for a UTF-8 output, escapes the bytes a JSON string may
// not hold as they are (", \ and the control bytes that act) and shows the other control bytes as
// the stand-in.
enum class DataUse : std::uint8_t { Data, Field, JsonString };

class SjisOutputStream {
 public:
  // The most bytes translate() writes for one byte it is given (a JSON escape of a control byte);
  // once a call it may write up to as many more (the stand-ins of a character the last call left
  // waiting).
  static constexpr std::size_t kMostBytesPerByte = 6;

  // Builds the translation of every character for the encoding (iconv is used here only).
  // Returns false with a one-line reason when the system cannot convert to it.
  [[nodiscard]] bool setUp(Encoding encoding, std::string& error);

  // Translates bytes to the sink by the stand-in rule (stand_in.hpp, utf8_stand_in.hpp).
  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind, ByteSink& sink);

  // Translates Shift-JIS data straight into `out`, which has room for room(count) bytes: for Data
  // the bytes write() would give the sink, a character at a time from a table, and runs of
  // characters that an output in Shift-JIS takes as they are copied whole. Returns the bytes
  // written. A lead byte at the end waits for its trail as with write(), and both go on from the
  // same state.
  std::size_t translate(const std::uint8_t* bytes, std::size_t count, DataUse use,
                        std::uint8_t* out);
  static constexpr std::size_t room(std::size_t count) { return kMostBytesPerByte * (count + 1); }

  // A lead byte still waiting for its trail, or the first bytes of a UTF-8 character, are shown
  // as the stand-in (at the end of output, or before the screen is cleared).
  void endCharacter(ByteSink& sink);

  // Holds translate() to the block kernel given (none: a character at a time), as the tests
  // compare them; the bytes are the same with every choice.
  void useBlocks(SjisBlocks kernel) { blocks_ = kernel; }

  // Forgets a waiting lead byte (at the start of a print job).
  void reset() {
    rule_.reset();
    utf8Rule_.reset();
  }

 private:
  using Glyph = OutputGlyph;
  static constexpr std::size_t kLeadCount = 64;  // 0x80-0x9F and 0xE0-0xFF

  // A glyph longer than any character's: a JSON escape (\u00XX) in place of the byte.
  static constexpr std::uint8_t kEscapeLength = 0xFF;

  static void put(const Glyph& glyph, ByteSink& sink) { sink.put(glyph.bytes, glyph.length); }
  void show(const ShownCharacter& shown, ByteSink& sink);
  [[nodiscard]] bool buildGlyphs(Encoding encoding, std::string& error);
  void finishTables(Encoding encoding);
  std::size_t translateFrom(const std::uint8_t*& p, const std::uint8_t* end, const Glyph* single,
                            std::uint8_t* out);

  void showUtf8(const ShownUtf8& shown, ByteSink& sink);

  Encoding encoding_ = Encoding::Utf8;
  Glyph single_[256];
  // What each one-byte character of data becomes, for each DataUse: single_, or for a control
  // byte the byte itself, the stand-in or an escape.
  Glyph dataSingle_[3][256];
  // Indexed by a two-byte code: the output of the code the stand-in rule shows for it (the rule's
  // shown codes show as themselves, so write() finds its characters here too).
  Glyph pair_[kLeadCount * 256];
  // The output is Shift-JIS: a character shown as itself is its own bytes.
  bool sameBytes_ = false;
  // A bit for each two-byte code that is shown as itself (codeIndex), for the block kernel.
  std::uint64_t selfShown_[kLeadCount * 256 / 64] = {};
  SelfShownRanges ranges_;
  SjisBlocks blocks_ = nullptr;
  StandInRule rule_;
  Utf8StandInRule utf8Rule_;
};

}  // namespace mokuji
