// What the reference formats (BibTeX, RIS) say of a hit, in UTF-8 and each part on one line: a
// key from the periodical, the year and the line, the title (main title and subtitle), the
// authors one by one, the journal, the year in ASCII digits, the issue as it stands, the pages
// from the first page and their number, the kind and the summary.
//
// Authors are split at ・ ／ 、 ， and /, never at a space (岡田　隆 is one author); a ・ between
// two katakana stays, as the middle dot between the parts of a foreign name. Every line end in a
// field becomes a space, every other control byte the stand-in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/hit_printer.hpp"
#include "batch/utf8_text.hpp"
#include "text/limits.hpp"

namespace mokuji {

struct Citation {
  // Every author a span of `authorText`; at most kMaxAuthors, the rest in the last.
  static constexpr std::size_t kMaxAuthors = 64;
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  std::string key;
  std::string title;
  std::string authorText;
  std::array<Span, kMaxAuthors> authors{};
  std::size_t authorCount = 0;
  std::string journal;  // empty when the file's name gives no periodical
  std::string year;
  std::string issue;
  std::string firstPage;
  std::string lastPage;  // empty when the pages give no last page
  std::string kind;
  std::string summary;

  std::string_view author(std::size_t i) const {
    return std::string_view(authorText).substr(authors[i].begin, authors[i].end - authors[i].begin);
  }
};

class CitationMaker {
 public:
  [[nodiscard]] bool setUp(std::string& error) { return utf8_.setUp(error); }
  // The key's prefix and the journal of the file's hits. Keys stay unique within one output: the
  // second and later files of one periodical add their place among them ("ZV1985-14-2").
  void beginFile(const BatchFile& file);
  const Citation& make(const BatchHit& hit);

 private:
  void field(const RecordFields& record, std::size_t i, std::string& out);
  void splitAuthors();

  Utf8Text utf8_;
  Citation c_;
  std::string prefix_;
  std::size_t ordinal_ = 1;
  // How many files of each periodical (0: none) the run has begun.
  std::array<std::size_t, 6> filesOf_{};
  std::string subtitle_;
  std::string scratch_;  // field()'s own
};

}  // namespace mokuji
