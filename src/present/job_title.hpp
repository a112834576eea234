// The title a print job carries, which the print system shows in its queue: for one record the
// periodical, the record's year and main title ("ゾヴェルカ 1985 MIDIのしくみ"); for a reading
// list "mokuji: KEYWORDS (N hits)". In the encoding of the index's text (Shift-JIS, or UTF-8 for a
// UTF-8 index, the program's own Shift-JIS converted), at most kJobTitleBytes bytes, cut at a
// character boundary; control bytes as the stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "index/record.hpp"
#include "platform/platform.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "text/index_text.hpp"

namespace mokuji {

inline constexpr std::size_t kJobTitleBytes = 160;

struct JobTitle {
  std::uint8_t bytes[kJobTitleBytes] = {};
  std::size_t length = 0;
  OutputKind kind = OutputKind::Data;  // Utf8Data: the bytes are UTF-8

  std::string_view view() const {
    return std::string_view(reinterpret_cast<const char*>(bytes), length);
  }
};

// `periodical` may be null (a name that gives none): the title starts with the year.
JobTitle recordJobTitle(const IndexText& text, const Periodical* periodical,
                        const RecordFields& record);
// The keywords in the form `text` takes.
JobTitle listJobTitle(const KeywordList& keywords, std::uint64_t hits,
                      const IndexText& text = shiftJisText());

}  // namespace mokuji
