// UTF-8 text for the batch formats.
#include "batch/utf8_text.hpp"

namespace mokuji {

void Utf8Text::append(RecordView text, std::string& out, OutputKind kind) {
  if (kind != OutputKind::Utf8Data) {
    // Translated straight into the string's room for the most it can take, then cut to what it
    // took.
    const std::size_t from = out.size();
    out.resize(from + SjisOutputStream::room(text.length));
    const std::size_t written = stream_.translate(
        text.bytes, text.length, DataUse::Data, reinterpret_cast<std::uint8_t*>(out.data() + from));
    out.resize(from + written);
    // From here put() needs its target: endCharacter hands the bytes of a character left waiting
    // to this object, which appends them after the cut text.
    target_ = &out;
  } else {
    target_ = &out;
    stream_.write(text.bytes, text.length, kind, *this);
  }
  stream_.endCharacter(*this);
  target_ = nullptr;
}

std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // The mask leaves the lead byte's own value bits: 0x1F, 0x0F or 0x07 for n of 2, 3 or 4. E3 81
  // 82 gives 3, then 0xC1, then 0x3042.
  std::uint32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<std::uint8_t>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  // The lead byte's range alone lets some bad forms through: E0 80 80 comes to 0, below 0x800, and
  // F4 90 80 80 to 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

void appendUtf8Name(std::string_view name, std::string& out) {
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = utf8SequenceAt(name, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is passed over, so a good character right after a broken one survives: E3 81
      // 41 becomes two U+FFFD and "A".
      ++i;
      continue;
    }
    out.append(name, i, n);
    i += n;
  }
}

void PeriodicalText::set(const Periodical* periodical, Utf8Text& utf8) {
  known = periodical != nullptr;
  code.clear();
  name.clear();
  if (!known) return;
  // Exactly two bytes are taken, with no search for a terminator.
  code.assign(periodical->nameCode, 2);
  utf8.append(periodicalName(*periodical), name);
}

}  // namespace mokuji
