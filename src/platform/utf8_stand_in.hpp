// The stand-in rule of Shift-JIS text (stand_in.hpp) for the text of a UTF-8 index: one
// implementation, used by the real platform's translation and by the test platform.
//
// Every character of the data is passed on twice over, once as a Shift-JIS or EUC-JP output shows
// it (as a ShownCharacter of its CP932 code), once as a UTF-8 output does (the character as the
// file has it, when it is shown as it is). What each character is shown as is utf8.hpp's to say:
// CP932's characters as their codes (〜 U+301C and ～ U+FF5E both as 0x8160, but 〜 stays 〜 on
// UTF-8), private use (the CP932 user-defined area among it) as the geta mark, bad bytes, C1
// controls and the controls of the writing direction as the one-column stand-in, control bytes as
// in Shift-JIS data (CR, LF and BEL act). A character CP932 cannot hold is shown as itself on
// UTF-8; elsewhere as the geta mark when it takes two columns, the stand-in when it takes one,
// and not at all when it takes none. A character may come in several writes: its first bytes
// wait for the rest, and each byte of a sequence that breaks off becomes a stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stand_in.hpp"
#include "text/utf8.hpp"

namespace mokuji {

// One character as the rule lets it through.
struct ShownUtf8 {
  // What a Shift-JIS or EUC-JP output shows; nothing at all when `none`.
  ShownCharacter legacy;
  bool none = false;
  // What a UTF-8 output shows instead of `legacy`, when the character is shown as it is: its own
  // bytes (valid during the call only); length 0 otherwise.
  const std::uint8_t* original = nullptr;
  std::size_t originalLength = 0;
};

class Utf8StandInRule {
 public:
  // Passes each character of the bytes (UTF-8 data) to `show`, in order.
  template <typename Show>
  void write(const std::uint8_t* bytes, std::size_t count, Show&& show) {
    for (std::size_t i = 0; i < count; ++i) take(bytes[i], show);
  }

  // Bytes still waiting for the rest of their character are shown as stand-ins (at the end of
  // output, before other text, or before the screen is cleared).
  template <typename Show>
  void endCharacter(Show&& show) {
    for (std::size_t i = 0; i < have_; ++i) show(standIn());
    have_ = 0;
  }

  void reset() { have_ = 0; }

 private:
  static ShownUtf8 standIn() {
    return ShownUtf8{ShownCharacter{ShownCharacter::Kind::StandIn, kStandIn, 0}};
  }

  // Whether b can be the next byte of the waiting sequence.
  bool continues(std::uint8_t b) const {
    if ((b & 0xC0) != 0x80) return false;
    if (have_ != 1) return true;
    const std::uint8_t lead = pending_[0];
    if (lead == 0xE0) return b >= 0xA0;
    if (lead == 0xED) return b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90;
    if (lead == 0xF4) return b <= 0x8F;
    return true;
  }

  static std::size_t sequenceLength(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
  }

  template <typename Show>
  void take(std::uint8_t b, Show& show) {
    using Kind = ShownCharacter::Kind;
    if (have_ > 0) {
      if (continues(b)) {
        pending_[have_++] = b;
        if (have_ == need_) {
          have_ = 0;
          showCharacter(decodeUtf8(pending_, pending_ + need_), show);
        }
        return;
      }
      endCharacter(show);
    }
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) {
        const bool acts = b == kCR || b == kLF || b == kBEL;
        show(acts ? ShownUtf8{ShownCharacter{Kind::Control, b, 0}} : standIn());
        return;
      }
      pending_[0] = b;
      show(ShownUtf8{ShownCharacter{Kind::Single, b, 0}, false, pending_, 1});
      return;
    }
    need_ = sequenceLength(b);
    if (need_ == 0) {
      show(standIn());
      return;
    }
    pending_[0] = b;
    have_ = 1;
  }

  template <typename Show>
  void showCharacter(const DecodedCharacter& c, Show& show) {
    using Kind = ShownCharacter::Kind;
    const Utf8Appearance look = appearanceOf(c);
    const ShownUtf8 geta{ShownCharacter{Kind::Pair, kGetaCode >> 8, kGetaCode & 0xFF}};
    switch (look.shown) {
      case Utf8Shown::Control:
      case Utf8Shown::StandIn:
        show(standIn());
        return;
      case Utf8Shown::Geta:
        show(geta);
        return;
      case Utf8Shown::Character:
        break;
    }
    ShownUtf8 shown;
    shown.original = pending_;
    shown.originalLength = c.length;
    if (look.code != kNoCp932) {
      shown.legacy = look.code < 0x100
                         ? ShownCharacter{Kind::Single, static_cast<std::uint8_t>(look.code), 0}
                         : ShownCharacter{Kind::Pair, static_cast<std::uint8_t>(look.code >> 8),
                                          static_cast<std::uint8_t>(look.code & 0xFF)};
    } else if (look.columns == 2) {
      shown.legacy = geta.legacy;
    } else if (look.columns == 1) {
      shown.legacy = ShownCharacter{Kind::StandIn, kStandIn, 0};
    } else {
      shown.none = true;
    }
    show(shown);
  }

  std::uint8_t pending_[4] = {};
  std::size_t have_ = 0;
  std::size_t need_ = 0;
};

}  // namespace mokuji
