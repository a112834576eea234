// Job titles.
#include "present/job_title.hpp"

#include <cstdio>

#include "platform/stand_in.hpp"
#include "text/cp932.hpp"
#include "text/utf8.hpp"

namespace mokuji {

namespace {

// Builds the titles of print jobs as bytes in a fixed buffer. Both title functions first set the
// kind from the index's encoding, then pass their parts in reading order to one writer, which
// appends them to the JobTitle it refers to. The program's own Shift-JIS goes through a conversion
// when the index is UTF-8; text from the index goes in as it is. Once a character does not fit,
// the writer stays full and drops whatever follows.
class TitleWriter {
 public:
  TitleWriter(JobTitle& title, const IndexText& text) : title_(title), text_(text) {}

  // Whole characters only: a character that would not fit ends the title.
  void add(const std::uint8_t* bytes, std::size_t count) {
    const std::uint8_t* const end = bytes + count;
    for (const std::uint8_t* p = bytes; p < end && !full_;) {
      const std::size_t length = text_.characterLength(p, end);
      if (title_.length + length > kJobTitleBytes) {
        // Stays set for later calls too: at 159 bytes a two-byte character ends the title, and a
        // space added next is dropped although it would fit.
        full_ = true;
        return;
      }
      for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t b = p[k];
        // Only a one-byte character is tested for control codes; the bytes of a longer one are
        // copied unchanged.
        title_.bytes[title_.length++] = length == 1 && (b < 0x20 || b == 0x7F) ? kStandIn : b;
      }
      p += length;
    }
  }
  void add(std::string_view text) {
    add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  void add(RecordView view) { add(view.bytes, view.length); }
  // The program's own Shift-JIS, in the title's encoding: for a UTF-8 title each character's
  // UTF-8 form (one without a form as the stand-in).
  void addShiftJis(std::string_view shiftJis) {
    if (text_.encoding() != IndexEncoding::Utf8) {
      add(shiftJis);
      return;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(shiftJis.data());
    const std::uint8_t* const end = p + shiftJis.size();
    while (p < end && !full_) {
      const std::size_t length = shiftJisText().characterLength(p, end);
      // The lead byte goes high: 0x83 0x5D gives 0x835D, which is U+30BE and takes three bytes in
      // UTF-8, so a converted name can fill the title sooner.
      const std::uint16_t code =
          length == 2 ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : std::uint16_t{p[0]};
      const char16_t c = cp932Character(code);
      std::uint8_t utf8[4] = {kStandIn};
      const std::size_t n = c == kNoCharacter ? 1 : encodeUtf8(c, utf8);
      add(utf8, n);
      p += length;
    }
  }

 private:
  JobTitle& title_;
  const IndexText& text_;
  bool full_ = false;
};

}  // namespace

JobTitle recordJobTitle(const IndexText& text, const Periodical* periodical,
                        const RecordFields& record) {
  JobTitle title;
  title.kind = text.encoding() == IndexEncoding::Utf8 ? OutputKind::Utf8Data : OutputKind::Data;
  TitleWriter writer(title, text);
  if (periodical != nullptr) {
    writer.addShiftJis(periodicalName(*periodical));
    writer.add(" ");
  }
  writer.add(record.wholeCharacters(0));
  writer.add(" ");
  writer.add(record.wholeCharacters(2));
  return title;
}

JobTitle listJobTitle(const KeywordList& keywords, std::uint64_t hits, const IndexText& text) {
  JobTitle title;
  title.kind = text.encoding() == IndexEncoding::Utf8 ? OutputKind::Utf8Data : OutputKind::Data;
  TitleWriter writer(title, text);
  writer.add("mokuji:");
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    writer.add(" ");
    std::size_t length = 0;
    const std::uint8_t* bytes = keywords.slots[i].bytesFor(text, length);
    writer.add(bytes, length);
  }
  // Twenty digits, the longest 64-bit count, make 28 characters and the terminator.
  char count[40];
  std::snprintf(count, sizeof count, " (%llu %s)", static_cast<unsigned long long>(hits),
                hits == 1 ? "hit" : "hits");
  writer.add(count);
  return title;
}

}  // namespace mokuji
