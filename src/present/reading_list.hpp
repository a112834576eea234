// A reading list: the hits of a search laid out for paper as one job, the same for the dialogue's
// `a` and the batch search's --print and --print-to.
//
// On the first page a heading: the periodicals' titles, the keywords as a printed record shows
// them, the number of hits (and, when the hit table was full, that the list stops at its
// capacity) and the date. Then each record's labelled fields as a printed record lays them out,
// two empty lines between records; above a file's first record, when the list covers several
// files, a line naming the file and its periodical. A page holds kListBodyLines lines of text,
// then an empty line and its number; a form feed ends every page but the last, which ends in a
// line end. A record that fits on a page never starts on a page where it would not end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "index/record.hpp"
#include "present/record_layout.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "text/index_text.hpp"

namespace mokuji {

// An A4 page at the printer's paps options (11 points, five lines to the inch) holds 53 lines;
// the last two are the page's foot.
inline constexpr std::size_t kListPageLines = 53;
inline constexpr std::size_t kListBodyLines = kListPageLines - 2;

struct ListHeading {
  std::string_view title;  // Shift-JIS: the periodicals' titles; empty when no file names one
  std::uint64_t count = 0;
  bool capped = false;         // the hit table was full: the list stops at its capacity
  std::string_view date = {};  // YYYY-MM-DD
};

// The file line above a file's first record.
struct ListFile {
  std::string_view name;  // Shift-JIS, control bytes already stand-ins
  const Periodical* periodical = nullptr;
};

class ReadingList {
 public:
  // Everything goes to `out`: the fixed texts as pieces, the rest as data, of the kind `out` is
  // told (dataKind): the program's Shift-JIS, a record in its file's encoding (its RecordFields'
  // text), the keywords in the form of `text`.
  ReadingList(TextSink& out, const IndexText& text, const KeywordList& keywords)
      : paging_(out), text_(text), keywords_(keywords) {}

  // How many lines the heading takes; the keywords alone decide it.
  std::size_t headingLines() const;
  void heading(const ListHeading& heading);
  // For a heading written later, once its count is known (the batch search's): the body starts
  // as if it stood above.
  void leaveRoomForHeading() { paging_.setLine(headingLines()); }

  void record(const RecordFields& record, bool showSummary, const ListFile* file = nullptr);
  // The last page's foot.
  void end();

  std::size_t pages() const { return paging_.page(); }

 private:
  // Counts the lines that pass and writes each page's foot and form feed where the body is full.
  class Paging final : public TextSink {
   public:
    explicit Paging(TextSink& out) : out_(out) {}
    void piece(std::string_view text) override;
    void data(const std::uint8_t* bytes, std::size_t count) override;
    void dataKind(OutputKind kind) override;
    std::size_t line() const { return line_; }
    std::size_t page() const { return page_; }
    void setLine(std::size_t line) { line_ = line; }
    // Empty lines to the end of the body: the next text begins a new page.
    void fillPage();
    void foot(bool last);

   private:
    void beforeText() {
      if (line_ >= kListBodyLines) foot(false);
    }
    TextSink& out_;
    std::size_t line_ = 0;  // lines of the page's body ended so far
    std::size_t page_ = 1;
  };

  void writeHeading(TextSink& sink, const ListHeading& heading) const;
  void writeRecord(TextSink& sink, const RecordFields& record, bool showSummary,
                   const ListFile* file) const;

  Paging paging_;
  const IndexText& text_;
  const KeywordList& keywords_;
};

}  // namespace mokuji
