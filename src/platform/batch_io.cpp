// Standard output, keyword conversion and error lines for the batch search.
#include "platform/batch_io.hpp"

#include <errno.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/typed_text.hpp"

namespace mokuji {

bool TextOutput::setUp(Encoding encoding, std::string& error) {
  encoding_ = encoding;
  ready_ = false;
  if (encoding == Encoding::ShiftJis) return true;
  // Whether the translation can be made at all is known now, before anything is searched.
  const iconv_t probe = iconv_open(iconvName(encoding), "CP932");
  if (probe == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("cannot translate Shift-JIS (CP932) to ") + iconvName(encoding);
    return false;
  }
  iconv_close(probe);
  return true;
}

void TextOutput::makeReady() {
  if (ready_) return;
  std::string error;
  // The probe of setUp found the conversion; a failure now leaves the glyphs the stream has.
  (void)stream_.setUp(encoding_, error);
  ready_ = true;
}

void TextOutput::putPast(const std::uint8_t* bytes, std::size_t count) {
  // Only a line longer than any record comes here: what there is goes out, partial or not.
  (void)flush();
  if (count > kCapacity) count = kCapacity;
  std::memcpy(buffer_ + used_, bytes, count);
  used_ += count;
}

void TextOutput::translatedInPieces(SjisOutputStream& stream, const std::uint8_t* bytes,
                                    std::size_t count, DataUse use) {
  // In pieces of at most a window, which always fit behind a buffer filled up to its flush mark.
  constexpr std::size_t kPiece = kWindowCapacity;
  static_assert(kFlushAt + SjisOutputStream::room(kPiece) <= kCapacity);
  while (count > 0) {
    const std::size_t piece = count < kPiece ? count : kPiece;
    // Only a line longer than any record comes here with so much in the buffer: what there is
    // goes out, partial or not.
    if (SjisOutputStream::room(piece) > kCapacity - used_) (void)flush();
    used_ += stream.translate(bytes, piece, use, buffer_ + used_);
    bytes += piece;
    count -= piece;
  }
}

void TextOutput::utf8Data(const std::uint8_t* bytes, std::size_t count) {
  if (!ready_) makeReady();
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (!isFieldStandIn(b)) continue;
    stream_.write(bytes + from, i - from, OutputKind::Utf8Data, *this);
    stream_.write(&kStandIn, 1, OutputKind::Utf8Data, *this);
    from = i + 1;
  }
  stream_.write(bytes + from, count - from, OutputKind::Utf8Data, *this);
}

void TextOutput::endLine() {
  endCharacter();
  const std::uint8_t lf = '\n';
  put(&lf, 1);
  lineBoundary();
}

bool TextOutput::flush() {
  const bool written =
      target_ != nullptr ? target_->write(buffer_, used_) : writer_.write(buffer_, used_);
  used_ = 0;
  return written;
}

bool keywordToShiftJis(Encoding from, std::string_view text, std::string& out) {
  out.clear();
  if (from == Encoding::ShiftJis) {
    out.assign(text);
    return true;
  }
  // The dialogue's own rule for typed text: each character to one Shift-JIS character or none.
  TypedTextDecoder decoder;
  std::string error;
  if (!decoder.setUp(from, error)) return false;
  for (const char c : text) {
    const TypedKeys keys = decoder.feed(static_cast<std::uint8_t>(c));
    for (int i = 0; i < keys.count; ++i) {
      if (!keys.values[i].isByte()) return false;
      out += static_cast<char>(keys.values[i].byte);
    }
  }
  return !decoder.midCharacter();
}

bool writeProgramText(Encoding encoding, std::string_view utf8) {
  if (encoding == Encoding::Utf8) {
    OutputWriter writer(STDOUT_FILENO);
    return writer.write(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
  }
  // The output buffer is large: made for this one text.
  const auto out = std::make_unique<TextOutput>();
  std::string error;
  if (!out->setUp(encoding, error)) return false;
  std::string line;
  for (std::size_t from = 0; from < utf8.size();) {
    const std::size_t lf = std::min(utf8.find('\n', from), utf8.size());
    // Every character of the program's text has a Shift-JIS form.
    if (!keywordToShiftJis(Encoding::Utf8, utf8.substr(from, lf - from), line)) return false;
    out->text(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (lf < utf8.size()) out->endLine();
    from = lf + 1;
  }
  return out->flush();
}

std::string withoutControls(std::string_view text, Encoding encoding) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      shown += static_cast<char>(kStandIn);
    } else if (encoding == Encoding::Utf8 && b == 0xC2 && i + 1 < text.size() &&
               static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
               static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
      shown += static_cast<char>(kStandIn);
      ++i;
    } else {
      shown += static_cast<char>(b);
    }
  }
  return shown;
}

std::string errorLine(std::string_view first, std::string_view second, std::string_view third) {
  // At most a line of kErrorLineBytes with its line end, as reportError has always written.
  constexpr std::size_t kErrorLineBytes = 2048;
  std::string line;
  for (const std::string_view part : {std::string_view("mokuji: "), first, second, third}) {
    line.append(part.substr(0, kErrorLineBytes - 1 - line.size()));
  }
  line += '\n';
  return line;
}

void writeErrorLine(std::string_view line) {
  // One write, so that the lines of runs sharing standard error do not interleave.
  OutputWriter(STDERR_FILENO)
      .write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

void reportError(std::string_view first, std::string_view second, std::string_view third) {
  writeErrorLine(errorLine(first, second, third));
}

}  // namespace mokuji
