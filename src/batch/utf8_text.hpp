// Text for the formats that are UTF-8 whatever the terminal's encoding (JSON, CSV, TSV, BibTeX,
// RIS): the index's Shift-JIS converted by the display's rules, a file name as given made valid,
// and what the file's name says of its periodical.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/record.hpp"
#include "platform/sjis_stream.hpp"
#include "search/periodicals.hpp"

namespace mokuji {

class Utf8Text final : private ByteSink {
 public:
  [[nodiscard]] bool setUp(std::string& error) { return stream_.setUp(Encoding::Utf8, error); }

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
