// Job titles.
#include "present/job_title.hpp"

#include <cstdio>

#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

class TitleWriter {
 public:
  TitleWriter(JobTitle& title, const IndexText& text) : title_(title), text_(text) {}

  // Whole characters only: a character that would not fit ends the title.
  void add(const std::uint8_t* bytes, std::size_t count) {
    const std::uint8_t* const end = bytes + count;
    for (const std::uint8_t* p = bytes; p < end && !full_;) {
      const std::size_t length = text_.characterLength(p, end);
      if (title_.length + length > kJobTitleBytes) {
        full_ = true;
        return;
      }
      for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t b = p[k];
        title_.bytes[title_.length++] = length == 1 && (b < 0x20 || b == 0x7F) ? kStandIn : b;
      }
      p += length;
    }
  }
  void add(std::string_view text) {
    add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  void add(RecordView view) { add(view.bytes, view.length); }

 private:
  JobTitle& title_;
  const IndexText& text_;
  bool full_ = false;
};

}  // namespace

JobTitle recordJobTitle(const IndexText& text, const Periodical* periodical,
                        const RecordFields& record) {
  JobTitle title;
  TitleWriter writer(title, text);
  if (periodical != nullptr) {
    writer.add(periodicalName(*periodical));
    writer.add(" ");
  }
  writer.add(record.wholeCharacters(0));
  writer.add(" ");
  writer.add(record.wholeCharacters(2));
  return title;
}

JobTitle listJobTitle(const KeywordList& keywords, std::uint64_t hits) {
  JobTitle title;
  // The keywords are typed text: Shift-JIS whatever the index's text is.
  TitleWriter writer(title, shiftJisText());
  writer.add("mokuji:");
  for (std::size_t i = 0; i < keywords.filled && i < kMaxKeywords; ++i) {
    writer.add(" ");
    writer.add(keywords.slots[i].text, keywords.slots[i].count);
  }
  char count[40];
  std::snprintf(count, sizeof count, " (%llu %s)", static_cast<unsigned long long>(hits),
                hits == 1 ? "hit" : "hits");
  writer.add(count);
  return title;
}

}  // namespace mokuji
