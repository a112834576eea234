// The rule that decides what of a Shift-JIS byte stream a terminal or a printer is given: one
// implementation, used by the real platform's translation and by the test platform, so that what
// a test captures is what a terminal would be sent.
//
// Data (records, keywords, typed echo) may hold any byte, and none of it may act as a command:
// of its control bytes only CR, LF and BEL act, every other one becomes the stand-in. Messages are
// the program's own texts and keep their escape sequences. In both, a lead byte followed by a byte
// that cannot end a character becomes the stand-in and the byte after it is a character of its
// own. A two-byte character may arrive in two writes: the lead byte waits for its trail.
//
// Whatever the encoding the terminal or printer speaks, Shift-JIS included, it is given only
// characters CP932 has: a two-byte code with no CP932 character (lead byte 0x80 or 0xFD-0xFF, the
// user-defined area 0xF040-0xF9FC, an unassigned code) is shown as the geta mark 0x81AC, two
// columns like the code; the byte 0xA0, which is no character, as the one-column stand-in. The
// codes 0x8540-0x85DD, copies of ASCII and of the half-width katakana, are shown as the full-width
// forms of what they copy. (Terminals decode codes outside CP932 each their own way: as C1
// controls, private-use characters or nothing, which shifts the columns.)
//
// The line ends and beeps of a record's field are no commands either: inside a field LF and BEL
// are shown as the stand-in too (isFieldStandIn; the layout applies it, since the screen and the
// printer also carry the program's own line ends as data).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// The one-column stand-in: ASCII, so it exists in every encoding.
inline constexpr std::uint8_t kStandIn = '?';
// The two-column stand-in: the geta mark.
inline constexpr std::uint16_t kGetaCode = 0x81AC;

// Bytes of a field that are shown as the stand-in: everything in a field is data, and these two
// would act (a line feed without its return, a beep at every showing).
constexpr bool isFieldStandIn(std::uint8_t b) { return b == kLF || b == kBEL; }

// The code shown for each two-byte code (lead byte 0x80-0x9F or 0xE0-0xFF, any trail byte): the
// code itself, the full-width form a copy stands for, or kGetaCode. Built once, on the first call
// (from iconv's CP932 table), and kept for the run.
const std::uint16_t* shownTwoByteCodes();

// The Unicode character (all of CP932 lies in the BMP) of each two-byte code, indexed like
// shownTwoByteCodes, or 0 where CP932 has none. Built once, on the first call, from iconv's table.
const std::uint16_t* cp932Characters();

inline std::size_t twoByteIndex(std::uint8_t lead, std::uint8_t trail) {
  const std::size_t row = lead < 0xE0 ? lead - 0x80u : lead - 0xE0u + 32u;
  return row * 256u + trail;
}

// One character as the rule lets it through.
struct ShownCharacter {
  enum class Kind : std::uint8_t {
    Single,   // a one-byte character (byte)
    Pair,     // a two-byte character (byte, then trail)
    Control,  // a control byte that acts (byte)
    StandIn,  // something that may not be shown as it is: kStandIn
  };
  Kind kind;
  std::uint8_t byte;
  std::uint8_t trail;
};

class StandInRule {
 public:
  // The table of shown codes is fetched with the first pair written: a run that writes none
  // (a count) never builds it.
  StandInRule() = default;

  // Passes each character of the bytes to `show`, in order.
  template <typename Show>
  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind, Show&& show) {
    using Kind = ShownCharacter::Kind;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      if (leadWaiting_) {
        leadWaiting_ = false;
        if (isTrailByte(b)) {
          if (shown_ == nullptr) shown_ = shownTwoByteCodes();
          const std::uint16_t code = shown_[twoByteIndex(lead_, b)];
          show(ShownCharacter{Kind::Pair, static_cast<std::uint8_t>(code >> 8),
                              static_cast<std::uint8_t>(code & 0xFF)});
          continue;
        }
        show(ShownCharacter{Kind::StandIn, kStandIn, 0});
      }
      if (isLeadByte(b)) {
        lead_ = b;
        leadWaiting_ = true;
        continue;
      }
      if (b == 0xA0) {
        show(ShownCharacter{Kind::StandIn, kStandIn, 0});
        continue;
      }
      if (b < 0x20 || b == 0x7F) {
        const bool acts = kind == OutputKind::Message || b == kCR || b == kLF || b == kBEL;
        show(acts ? ShownCharacter{Kind::Control, b, 0}
                  : ShownCharacter{Kind::StandIn, kStandIn, 0});
        continue;
      }
      show(ShownCharacter{Kind::Single, b, 0});
    }
  }

  // A lead byte still waiting for its trail is shown as the stand-in (at the end of output, or
  // before the screen is cleared).
  template <typename Show>
  void endCharacter(Show&& show) {
    if (!leadWaiting_) return;
    leadWaiting_ = false;
    show(ShownCharacter{ShownCharacter::Kind::StandIn, kStandIn, 0});
  }

  // Forgets a waiting lead byte (at the start of a print job).
  void reset() { leadWaiting_ = false; }

  // For a translation that walks the bytes itself: takes the lead byte waiting for its trail out
  // of the rule (false when none waits), and leaves one waiting, as a write ending in it does.
  bool takeWaitingLead(std::uint8_t& lead) {
    if (!leadWaiting_) return false;
    leadWaiting_ = false;
    lead = lead_;
    return true;
  }
  void leaveWaiting(std::uint8_t lead) {
    lead_ = lead;
    leadWaiting_ = true;
  }

 private:
  const std::uint16_t* shown_ = nullptr;
  std::uint8_t lead_ = 0;
  bool leadWaiting_ = false;
};

}  // namespace mokuji
