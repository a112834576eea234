// The rule that decides what of a Shift-JIS byte stream a terminal or a printer is given: one
// implementation, used by the real platform's translation and by the test platform, so that what
// a test captures is what a terminal would be sent.
//
// Data (records, keywords, typed echo) may hold any byte, and none of it may act as a command:
// of its control bytes only CR, LF and BEL act, every other one becomes the stand-in. Messages are
// the program's own texts and keep their escape sequences. In both, a lead byte followed by a byte
// that cannot end a character becomes the stand-in and the byte after it is a character of its
// own. A two-byte character may arrive in two writes: the lead byte waits for its trail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "text/sjis.hpp"

namespace mokuji {

// The one-column stand-in: ASCII, so it exists in every encoding.
inline constexpr std::uint8_t kStandIn = '?';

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
  // Passes each character of the bytes to `show`, in order.
  template <typename Show>
  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind, Show&& show) {
    using Kind = ShownCharacter::Kind;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      if (leadWaiting_) {
        leadWaiting_ = false;
        if (isTrailByte(b)) {
          show(ShownCharacter{Kind::Pair, lead_, b});
          continue;
        }
        show(ShownCharacter{Kind::StandIn, kStandIn, 0});
      }
      if (isLeadByte(b)) {
        lead_ = b;
        leadWaiting_ = true;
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

 private:
  std::uint8_t lead_ = 0;
  bool leadWaiting_ = false;
};

}  // namespace mokuji
