// The reading list's layout and pages.
#include "present/reading_list.hpp"

#include <cstdio>
#include <cstring>

#include "console/messages.hpp"
#include "text/limits.hpp"

namespace mokuji {

namespace {

// Counts the lines a layout would take.
class LineCounter final : public TextSink {
 public:
  void piece(std::string_view text) override {
    for (const char c : text) lines_ += c == '\n';
  }
  void data(const std::uint8_t*, std::size_t) override {}
  std::size_t lines() const { return lines_; }

 private:
  std::size_t lines_ = 0;
};

// A line of the program's and outside text together ("ZV.TXT　ゾヴェルカ　総目次"), after a label
// or none, broken as a field is: lines of `width` columns, each continuation after the indent.
class JoinedLine {
 public:
  void add(std::string_view shiftJis) {
    const std::size_t n =
        shiftJis.size() < sizeof bytes_ - used_ ? shiftJis.size() : sizeof bytes_ - used_;
    std::memcpy(bytes_ + used_, shiftJis.data(), n);
    used_ += n;
  }
  void write(TextSink& sink, const IndexText& text, std::size_t width, bool indent) const {
    const std::uint8_t* const end = bytes_ + used_;
    const std::uint8_t* chunk = bytes_;
    std::size_t columns = 0;
    for (const std::uint8_t* p = bytes_; p < end;) {
      const std::size_t length = text.characterLength(p, end);
      columns += text.columns(p, length);
      p += length;
      if (columns >= width && p < end) {
        sink.data(chunk, static_cast<std::size_t>(p - chunk));
        sink.piece(msg::kCrLf);
        if (indent) sink.piece(msg::kIndentSpaces);
        chunk = p;
        columns = 0;
      }
    }
    if (chunk < end) sink.data(chunk, static_cast<std::size_t>(end - chunk));
    sink.piece(msg::kCrLf);
  }

 private:
  std::uint8_t bytes_[1024];
  std::size_t used_ = 0;
};

// A line without a label may use every column a field line and its label do.
constexpr std::size_t kLabelColumns = 20;
constexpr std::size_t kWholeLineColumns = kLabelColumns + kFieldLineBytes;

void writeNumber(TextSink& sink, std::uint64_t n) {
  char digits[24];
  const int length =
      std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
  sink.data(reinterpret_cast<const std::uint8_t*>(digits), static_cast<std::size_t>(length));
}

}  // namespace

void ReadingList::Paging::piece(std::string_view text) {
  while (!text.empty()) {
    beforeText();
    const std::size_t lf = text.find('\n');
    const std::size_t n = lf == std::string_view::npos ? text.size() : lf + 1;
    out_.piece(text.substr(0, n));
    if (lf != std::string_view::npos) ++line_;
    text.remove_prefix(n);
  }
}

void ReadingList::Paging::data(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  beforeText();
  out_.data(bytes, count);
}

void ReadingList::Paging::dataKind(OutputKind kind) { out_.dataKind(kind); }

void ReadingList::Paging::fillPage() {
  while (line_ < kListBodyLines) {
    out_.piece(msg::kCrLf);
    ++line_;
  }
}

void ReadingList::Paging::foot(bool last) {
  fillPage();
  out_.piece(msg::kCrLf);
  out_.piece(msg::kPageFooterOpen);
  writeNumber(out_, page_);
  out_.piece(msg::kPageFooterClose);
  out_.piece(last ? msg::kCrLf : msg::kPageBreak);
  line_ = 0;
  ++page_;
}

std::size_t ReadingList::headingLines() const {
  LineCounter counter;
  writeHeading(counter, ListHeading{});
  return counter.lines();
}

void ReadingList::writeHeading(TextSink& sink, const ListHeading& heading) const {
  JoinedLine title;
  if (!heading.title.empty()) {
    title.add(heading.title);
    title.add(msg::kListTitleGap);
  }
  title.add(msg::kListTitle);
  // The titles are the program's Shift-JIS, the keywords in the form the list's index takes.
  title.write(sink, shiftJisText(), kWholeLineColumns, false);

  sink.piece(msg::kKeywordHeading);
  sink.dataKind(dataKind(text_));
  writeKeywordLine(sink, keywords_, text_);
  sink.dataKind(OutputKind::Data);
  sink.piece(msg::kCrLf);

  sink.piece(msg::kLabelHitCount);
  writeNumber(sink, heading.count);
  sink.piece(msg::kHitCountTail);
  if (heading.capped) {
    sink.piece(msg::kListCappedHead);
    writeNumber(sink, kHitTableCapacity);
    sink.piece(msg::kListCappedTail);
  }
  sink.piece(msg::kCrLf);

  sink.piece(msg::kLabelListDate);
  sink.data(reinterpret_cast<const std::uint8_t*>(heading.date.data()), heading.date.size());
  sink.piece(msg::kCrLf);
}

void ReadingList::heading(const ListHeading& heading) { writeHeading(paging_, heading); }

void ReadingList::writeRecord(TextSink& sink, const RecordFields& record, bool showSummary,
                              const ListFile* file) const {
  if (file != nullptr) {
    sink.piece(msg::kLabelFile);
    JoinedLine line;
    line.add(file->name);
    if (file->periodical != nullptr) {
      line.add(msg::kFilePeriodicalGap);
      line.add(periodicalTitle(*file->periodical));
    }
    line.write(sink, shiftJisText(), kFieldLineBytes, true);
  }
  // The record in its own file's encoding.
  const IndexText& text = record.indexText();
  sink.dataKind(dataKind(text));
  writePrintedFields(sink, text, showSummary, record);
  sink.dataKind(OutputKind::Data);
}

void ReadingList::record(const RecordFields& record, bool showSummary, const ListFile* file) {
  if (paging_.line() > 0) {
    LineCounter counter;
    writeRecord(counter, record, showSummary, file);
    const std::size_t lines = counter.lines();
    // Two empty lines between records; a record that would not end on this page but fits on one
    // starts the next.
    if (paging_.line() + 2 + lines > kListBodyLines && lines <= kListBodyLines) {
      paging_.fillPage();
    } else {
      paging_.piece(msg::kCrLf);
      paging_.piece(msg::kCrLf);
    }
  }
  writeRecord(paging_, record, showSummary, file);
}

void ReadingList::end() { paging_.foot(true); }

}  // namespace mokuji
