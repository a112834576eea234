// Text for the formats that are UTF-8 whatever the terminal's encoding (JSON, CSV, TSV, BibTeX,
// RIS): the index's Shift-JIS converted by the display's rules, a file name as given made valid,
// and what the file's name says of its periodical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "index/record.hpp"
#include "platform/sjis_stream.hpp"
#include "search/periodicals.hpp"

namespace mokuji {

// Bytes written at a place that has room for them (the few endCharacter gives).
class PlacedBytes final : public ByteSink {
 public:
  explicit PlacedBytes(std::uint8_t* at) : at_(at) {}
  void put(const std::uint8_t* bytes, std::size_t count) override {
    std::memcpy(at_ + count_, bytes, count);
    count_ += count;
  }
  std::size_t count() const { return count_; }

 private:
  std::uint8_t* at_;
  std::size_t count_ = 0;
};

class Utf8Text final : private ByteSink {
 public:
  // The most bytes translateAt() writes for `count` bytes of text.
  static constexpr std::size_t room(std::size_t count) {
    return SjisOutputStream::room(count) + kMostEndBytes;
  }
  // The most bytes endCharacter writes: the stand-ins of a character left waiting.
  static constexpr std::size_t kMostEndBytes = 16;

  [[nodiscard]] bool setUp(std::string& error) { return stream_.setUp(Encoding::Utf8, error); }

  // Shift-JIS text as append() has it, written at `at`, which has room(text.length) bytes;
  // returns the bytes written.
  std::size_t translateAt(RecordView text, char* at) {
    auto* const o = reinterpret_cast<std::uint8_t*>(at);
    const std::size_t written = stream_.translate(text.bytes, text.length, DataUse::Data, o);
    PlacedBytes end(o + written);
    stream_.endCharacter(end);
    return written + end.count();
  }

  // Appends Shift-JIS text (Data), or a UTF-8 index's text (Utf8Data), in UTF-8: control bytes
  // other than CR, LF and BEL as '?', a character without a form as the screen's stand-in, a lead
  // byte without its second half (a byte that is no part of a UTF-8 character) as '?'.
  void append(RecordView text, std::string& out, OutputKind kind = OutputKind::Data);
  void append(std::string_view text, std::string& out) {
    append(RecordView{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, out);
  }

 private:
  void put(const std::uint8_t* bytes, std::size_t count) override {
    target_->append(reinterpret_cast<const char*>(bytes), count);
  }

  SjisOutputStream stream_;
  std::string* target_ = nullptr;
};

// The length of the valid UTF-8 sequence that starts at s[i], or 0 when none does (a stray byte,
// an overlong form, a surrogate, a sequence cut short).
std::size_t utf8SequenceAt(std::string_view s, std::size_t i);

// Appends a name from outside the program (a file name): valid UTF-8 as it is, every other byte
// as U+FFFD.
void appendUtf8Name(std::string_view name, std::string& out);

// What a file's name says of its periodical, in UTF-8: the code ("ZV") and the name as the title
// screen shows it without 総目次 ("ゾヴェルカ"); `known` is false (and both empty) when the name
// gives no periodical.
struct PeriodicalText {
  bool known = false;
  std::string code;
  std::string name;

  void set(const Periodical* periodical, Utf8Text& utf8);
};

}  // namespace mokuji
