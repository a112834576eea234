// Collecting typed characters and converting each, once complete, to Shift-JIS.
#include "platform/typed_text.hpp"

#include <iconv.h>

#include "text/sjis.hpp"
#include "text/utf8.hpp"

namespace mokuji {

TypedTextDecoder::~TypedTextDecoder() {
  if (cd_ != nullptr) iconv_close(static_cast<iconv_t>(cd_));
  if (unicode_ != nullptr) iconv_close(static_cast<iconv_t>(unicode_));
}

// Must succeed before feed() can convert a multi-byte character, since cd_ stays null until then.
// The reason for a refusal goes into error.
bool TypedTextDecoder::setUp(Encoding typed, std::string& error) {
  if (typed == Encoding::ShiftJis) {
    error = "typed Shift-JIS needs no translation";
    return false;
  }
  typed_ = typed;
  have_ = need_ = 0;
  const iconv_t cd = iconv_open("CP932", iconvName(typed));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("cannot translate typed ") + iconvName(typed) + " to Shift-JIS (CP932)";
    return false;
  }
  cd_ = cd;
  // This second converter only serves to name a character CP932 lacks. If it cannot be opened,
  // setUp still succeeds and pendingCharacter() gives 0 for EUC-JP.
  if (typed == Encoding::EucJp) {
    const iconv_t unicode = iconv_open("UTF-32LE", iconvName(typed));
    if (unicode != reinterpret_cast<iconv_t>(-1)) unicode_ = unicode;
  }
  return true;
}

// UTF-8 is decoded directly, EUC-JP goes through the UTF-32 converter. It reads have_, so it has
// to run before the pending bytes are dropped.
char32_t TypedTextDecoder::pendingCharacter() const {
  if (typed_ == Encoding::Utf8) {
    const DecodedCharacter c = decodeUtf8(pending_, pending_ + have_);
    return c.valid && c.length == have_ ? c.value : 0;
  }
  if (unicode_ == nullptr) return 0;
  const iconv_t cd = static_cast<iconv_t>(unicode_);
  // Puts the converter back in its initial state, so that a failed earlier call cannot affect this
  // character.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char source[4];
  for (std::size_t i = 0; i < have_; ++i) source[i] = static_cast<char>(pending_[i]);
  char target[8];
  char* inPtr = source;
  std::size_t inLeft = have_;
  char* outPtr = target;
  std::size_t outLeft = sizeof target;
  // Only a clean conversion to exactly one UTF-32 unit, four bytes, counts as a character.
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0 || sizeof target - outLeft != 4) {
    return 0;
  }
  char32_t c = 0;
  // The unit is little-endian, so it is put together from its last byte down: 42 30 00 00 gives
  // 0x3042.
  for (int i = 3; i >= 0; --i) c = c << 8 | static_cast<std::uint8_t>(target[i]);
  return c;
}

// In UTF-8, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would lie beyond
// U+10FFFF, so they give 0.
std::size_t TypedTextDecoder::sequenceLength(std::uint8_t first) const {
  if (first < 0x80) return 1;
  switch (typed_) {
    case Encoding::Utf8:
      if (first >= 0xC2 && first <= 0xDF) return 2;
      if (first >= 0xE0 && first <= 0xEF) return 3;
      if (first >= 0xF0 && first <= 0xF4) return 4;
      return 0;
    case Encoding::EucJp:
      if (first == 0x8E) return 2;  // half-width katakana
      if (first == 0x8F) return 3;  // the supplementary kanji plane
      return first >= 0xA1 && first <= 0xFE ? 2 : 0;
    case Encoding::ShiftJis:  // never set up
      return 0;
  }
  return 0;
}

bool TypedTextDecoder::isContinuation(std::uint8_t b) const {
  switch (typed_) {
    case Encoding::Utf8:
      return (b & 0xC0) == 0x80;
    case Encoding::EucJp:
      return b >= 0xA1 && b <= 0xFE;
    case Encoding::ShiftJis:
      return false;
  }
  return false;
}

// A byte that cannot continue the pending sequence ends it and is then handled as a first byte.
// With UTF-8, E3 81 41 gives nothing for the first two bytes, then an Unrepresentable key and the
// key 0x41 together.
TypedKeys TypedTextDecoder::feed(std::uint8_t byte) {
  TypedKeys keys;
  if (need_ > 0) {
    if (isContinuation(byte)) {
      pending_[have_++] = byte;
      if (have_ == need_) convertPending(keys);
      return keys;
    }
    have_ = need_ = 0;
    formLength_ = 0;
    keys.add(KeyEvent::of(KeyEvent::Kind::Unrepresentable));
  }
  const std::size_t length = sequenceLength(byte);
  if (length == 1) {
    keys.add(KeyEvent::ofByte(byte));
    form_[0] = byte;
    formLength_ = 1;
  } else if (length == 0) {
    formLength_ = 0;
    keys.add(KeyEvent::of(KeyEvent::Kind::Unrepresentable));
  } else {
    pending_[0] = byte;
    have_ = 1;
    need_ = length;
  }
  return keys;
}

// Runs once have_ equals need_. The UTF-8 bytes E3 81 82 come out as 82 A0 and make two keys,
// while EF BD B1 comes out as the single byte B1 and makes one.
void TypedTextDecoder::convertPending(TypedKeys& keys) {
  const iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char source[4];
  for (std::size_t i = 0; i < have_; ++i) source[i] = static_cast<char>(pending_[i]);
  char target[4];
  char* inPtr = source;
  std::size_t inLeft = have_;
  char* outPtr = target;
  std::size_t outLeft = sizeof target;
  const bool converted =
      iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  // Kept because have_ is cleared before the bytes are copied to form_.
  const std::size_t typed = have_;
  const std::size_t produced = sizeof target - outLeft;
  const auto first = static_cast<std::uint8_t>(target[0]);
  // One byte must be a one-byte character and two a lead and its trail, or the program would
  // take the key for half a character.
  const bool fits = converted && inLeft == 0 &&
                    ((produced == 1 && !isLeadByte(first)) || (produced == 2 && isLeadByte(first)));
  if (!fits) {
    const char32_t character = pendingCharacter();
    for (std::size_t i = 0; i < typed; ++i) form_[i] = pending_[i];
    // With no character to name, the length 0 makes lastForm() return nothing.
    formLength_ = character != 0 ? typed : 0;
    have_ = need_ = 0;
    keys.add(KeyEvent::unrepresentable(character));
    return;
  }
  have_ = need_ = 0;
  for (std::size_t i = 0; i < produced; ++i) {
    keys.add(KeyEvent::ofByte(static_cast<std::uint8_t>(target[i])));
  }
  for (std::size_t i = 0; i < typed; ++i) form_[i] = pending_[i];
  formLength_ = typed;
}

// Copies at most room bytes, so a longer form is cut short, and returns how many were copied.
std::size_t TypedTextDecoder::lastForm(std::uint8_t* out, std::size_t room) const {
  const std::size_t n = formLength_ < room ? formLength_ : room;
  for (std::size_t i = 0; i < n; ++i) out[i] = form_[i];
  return n;
}

}  // namespace mokuji
