// Where a batch search's hits go: one printer per output format, behind one interface, chosen by
// name from the table of formats (formats.cpp). A new format is one new printer and one row there.
//
// The run pushes into the printer: the start of the run, each file as it is begun, each hit (the
// record with its line number and offset), each file's end with its number of hits, the end of
// the run (which a printer that holds its hits back, as the reading list does, acts on). Everything
// a printer writes goes to the run's TextOutput, in whole lines.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "index/record.hpp"
#include "match/match_marks.hpp"
#include "platform/batch_io.hpp"
#include "platform/printer.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "text/index_text.hpp"

namespace mokuji {

struct BatchFile {
  std::string_view name;  // as given; "-" is standard input
  // The name as a terminal may be given it (withoutControls): what every format but JSON, which
  // escapes the name, writes.
  std::string_view shownName;
  const Periodical* periodical = nullptr;  // --periodical, or the periodical the name gives
  bool showName = false;                   // several files, or -H
};

static_assert(std::is_trivially_destructible_v<RecordFields>);

// One hit: the record as the scan found it, split on first use, with the character rules of its
// file.
class BatchHit {
 public:
  BatchHit(const IndexText& text, std::uint8_t lineEnd, std::uint64_t line,
           std::uint64_t lineOffset, RecordView record)
      : text_(text), lineEnd_(lineEnd), line_(line), lineOffset_(lineOffset), record_(record) {}

  const IndexText& text() const { return text_; }
  // How the record's bytes and the keywords go out: Shift-JIS data, or UTF-8 data.
  OutputKind kind() const {
    return text_.encoding() == IndexEncoding::Utf8 ? OutputKind::Utf8Data : OutputKind::Data;
  }

  // The line the record's text begins on and the offset of that line's first byte, as grep -n
  // and grep -b count them (0 when the printer did not ask for line numbers).
  std::uint64_t line() const { return line_; }
  std::uint64_t lineOffset() const { return lineOffset_; }
  // The record's bytes, from the byte after the previous line end through its own.
  RecordView bytes() const { return record_; }
  std::uint8_t lineEnd() const { return lineEnd_; }
  const RecordFields& fields() const {
    if (!split_) {
      // Made in its place: a hit is made for every record found, and the split is larger than
      // the rest of it.
      ::new (static_cast<void*>(&splitRoom_.fields))
          RecordFields(splitRecord(text_, record_, lineEnd_));
      split_ = true;
    }
    return splitRoom_.fields;
  }

 private:
  // Room for the split, which a hit makes only when asked (RecordFields is trivially
  // destructible).
  union SplitRoom {
    SplitRoom() {}
    RecordFields fields;
  };

  const IndexText& text_;
  std::uint8_t lineEnd_;
  std::uint64_t line_;
  std::uint64_t lineOffset_;
  RecordView record_;
  mutable SplitRoom splitRoom_;
  mutable bool split_ = false;
};

// --print and --print-to: every hit as one reading list, to the printer or to a PDF file.
struct BatchPrint {
  bool toPrinter = false;     // --print
  std::string pdf;            // --print-to
  PrinterSettings printer;    // --printer and its options, with --print
  bool timeoutGiven = false;  // --printer-timeout: else a list may take as long as it needs
  bool wanted() const { return toPrinter || !pdf.empty(); }
};

// What every printer may use.
struct PrinterContext {
  TextOutput& out;
  const KeywordList& keywords;  // as given, in both forms, for the formats that show them
  // Matches are to be marked (--color, resolved for standard output), with this marker (which the
  // run keeps set for the encoding of the hit's file).
  bool colour = false;
  const KeywordMarker* marker = nullptr;
  // --bom: a UTF-8 byte order mark first (only for the formats whose row takes it).
  bool byteOrderMark = false;
  // The reading list's: where it goes, and the terminal's encoding (of file names, and of what a
  // print command says).
  const BatchPrint* print = nullptr;
  Encoding encoding = Encoding::Utf8;
};

class HitPrinter {
 public:
  virtual ~HitPrinter() = default;

  // Returns false with a reason when the printer cannot be set up.
  [[nodiscard]] virtual bool setUp(std::string& error) {
    (void)error;
    return true;
  }
  // Line numbers cost a look at every byte of the file; the scan counts them only when asked.
  virtual bool wantsLineNumbers() const { return false; }
  // Whether what the printer writes for a file depends on that file alone (beside what beginRun
  // and endRun write), so that several files may be printed at once, each by a printer of its
  // own, their outputs put in order afterwards. A printer that carries something from one file to
  // the next (a key kept unique over the run, one job of all the hits) says no, and its run
  // searches one file at a time.
  virtual bool filesStandAlone() const { return false; }

  // Before the first file, whether or not any file can be read.
  virtual void beginRun() {}
  virtual void beginFile(const BatchFile& file) { (void)file; }
  virtual void hit(const BatchFile& file, const BatchHit& hit) = 0;
  virtual void endFile(const BatchFile& file, std::uint64_t hits) {
    (void)file;
    (void)hits;
  }
  // After the last file; false with a reason when what the printer held back could not go out.
  [[nodiscard]] virtual bool endRun(std::string& error) {
    (void)error;
    return true;
  }
};

// A row of the table of formats.
struct BatchFormat {
  std::string_view name;
  // A value of --format; a row that is not (the count, which -c picks) is chosen by its name.
  bool formatValue;
  std::unique_ptr<HitPrinter> (*make)(const PrinterContext& context);
  // Takes --bom.
  bool byteOrderMark = false;
};

// The rows, in the order --help lists them.
std::span<const BatchFormat> batchFormats();
// The row of that name, or nullptr.
const BatchFormat* findBatchFormat(std::string_view name);

// Writes the number in decimal at o, which has room for 20 digits; returns the end of its digits.
// Two digits at a time from the last, as the formats write several numbers on every line.
inline char* writeDecimal(char* o, std::uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
      p = power;
      power *= 10;  // past the last, wraps: never used
    }
    return powers;
  }();
  // An estimate from the number's bits (1233 / 4096 is just under log10(2)): the number has as
  // many digits, or one more where it reaches 10 to the estimate's power.
  const auto bits = static_cast<std::size_t>(std::bit_width(n | 1));
  const std::size_t estimate = (bits * 1233) >> 12;
  const std::size_t length = estimate + ((n | 1) >= kPowers[estimate] ? 1 : 0);
  char* p = o + length;
  while (n >= 10000) {
    // Four digits for each division by a constant, as two pairs.
    const auto four = static_cast<std::size_t>(n % 10000);
    n /= 10000;
    p -= 4;
    std::memcpy(p, kPairs + 2 * (four / 100), 2);
    std::memcpy(p + 2, kPairs + 2 * (four % 100), 2);
  }
  if (n >= 100) {
    const auto pair = static_cast<std::size_t>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2);
  }
  if (n >= 10) {
    std::memcpy(p - 2, kPairs + 2 * n, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return o + length;
}

inline constexpr std::string_view kDefaultBatchFormat = "line";
inline constexpr std::string_view kCountBatchFormat = "count";
inline constexpr std::string_view kListBatchFormat = "list";

}  // namespace mokuji
