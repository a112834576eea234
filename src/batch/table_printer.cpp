// The table formats, CSV and TSV: one header row for the whole run, then a row of fifteen columns
// a hit, always UTF-8 and never marked. CSV is quoted as RFC 4180 has it, rows ending in CR LF, a
// line feed in a field kept inside the quotes; TSV has no quoting and LF row ends, so a tab, CR
// or LF in a field becomes the stand-in. Control bytes a row cannot carry are stand-ins in both.
#include <charconv>
#include <cstring>
#include <optional>

#include "batch/field_numbers.hpp"
#include "batch/formats.hpp"
#include "batch/utf8_text.hpp"
#include "platform/stand_in.hpp"

namespace mokuji {

namespace {

enum class Dialect : std::uint8_t { Csv, Tsv };

constexpr const char* kColumns[] = {
    "file",         "periodical", "line",  "year",   "issue",   "title",       "subtitle",
    "kind",         "first_page", "pages", "author", "summary", "year_number", "first_page_number",
    "pages_number",
};

class TablePrinter final : public HitPrinter {
 public:
  TablePrinter(const PrinterContext& context, Dialect dialect)
      : out_(context.out), dialect_(dialect), bom_(context.byteOrderMark) {}

  bool filesStandAlone() const override { return true; }

  bool setUp(std::string& error) override { return utf8_.setUp(error); }
  bool wantsLineNumbers() const override { return true; }

  void beginRun() override {
    if (bom_) out_.raw("\xEF\xBB\xBF");
    bool first = true;
    for (const char* column : kColumns) {
      if (!first) separator();
      first = false;
      out_.raw(column);
    }
    endRow();
  }

  void beginFile(const BatchFile& file) override {
    fileName_.clear();
    appendUtf8Name(file.name, fileName_);
    // The C1 controls (U+0080 to U+009F) are commands to a terminal as the C0 ones are.
    for (std::size_t i = 0; i + 1 < fileName_.size(); ++i) {
      if (fileName_[i] == '\xC2' && static_cast<std::uint8_t>(fileName_[i + 1]) <= 0x9F) {
        fileName_.replace(i, 2, 1, static_cast<char>(kStandIn));
      }
    }
    periodical_.set(file.periodical, utf8_);
    // A name may hold any byte but NUL: the row keeps it as it is only without a control byte.
    nameUnchanged_ = unchanged(fileName_);
    for (const char c : fileName_) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b < 0x20 || b == 0x7F) nameUnchanged_ = false;
    }
  }

  void hit(const BatchFile&, const BatchHit& hit) override {
    const RecordFields& record = hit.fields();
    if (nameUnchanged_) {
      out_.raw(fileName_);
    } else {
      cell(fileName_);
    }
    separator();
    cell(periodical_.code);
    separator();
    number(hit.line());
    for (std::size_t i = 0; i < kRecordFields; ++i) {
      separator();
      text_.clear();
      // A record without a ninth field has an empty summary, as one with an empty ninth field.
      if (record.has(i)) utf8_.append(record.field(i), text_, hit.kind());
      textCell(text_);
    }
    const FieldNumbers numbers = fieldNumbers(record);
    for (const std::optional<std::uint64_t> value :
         {numbers.year, numbers.firstPage, numbers.pages}) {
      separator();
      if (value) number(*value);
    }
    endRow();
  }

 private:
  void separator() { out_.raw(dialect_ == Dialect::Csv ? "," : "\t"); }
  void endRow() {
    if (dialect_ == Dialect::Csv) out_.raw("\r");
    out_.endLine();
  }
  void number(std::uint64_t value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out_.raw(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }

  // A byte the row keeps as it is: for CSV everything but the control bytes other than CR and
  // LF (which the quotes hold); for TSV everything but the control bytes.
  bool kept(std::uint8_t b) const {
    if (b >= 0x20 && b != 0x7F) return true;
    return dialect_ == Dialect::Csv && (b == '\r' || b == '\n');
  }

  // Whether the row keeps the text as it is, as far as the bytes a translated field can hold
  // go: those of the translation's control bytes (CR, LF and BEL; the others are '?' already) and
  // the quoting's. (A NUL, where the search stops, the translation never leaves.)
  bool unchanged(const std::string& text) const {
    const char* const changed = dialect_ == Dialect::Csv ? ",\"\r\n\a" : "\t\r\n\a";
    return std::strcspn(text.c_str(), changed) == text.size();
  }

  // A translated field: most hold nothing the row changes, and are written whole.
  void textCell(const std::string& text) {
    if (unchanged(text)) {
      out_.raw(text);
    } else {
      cell(text);
    }
  }

  void cell(std::string_view text) {
    bool quoted = false;
    if (dialect_ == Dialect::Csv) {
      for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
          quoted = true;
          break;
        }
      }
    }
    if (quoted) out_.raw("\"");
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(text[i]);
      const bool quote = quoted && b == '"';
      if (kept(b) && !quote) continue;
      out_.raw(text.substr(from, i - from));
      if (quote) {
        out_.raw("\"\"");
      } else {
        out_.put(&kStandIn, 1);
      }
      from = i + 1;
    }
    out_.raw(text.substr(from));
    if (quoted) out_.raw("\"");
  }

  TextOutput& out_;
  Dialect dialect_;
  bool bom_;
  Utf8Text utf8_;
  PeriodicalText periodical_;
  std::string fileName_;
  bool nameUnchanged_ = false;
  std::string text_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeCsvPrinter(const PrinterContext& context) {
  return std::make_unique<TablePrinter>(context, Dialect::Csv);
}

std::unique_ptr<HitPrinter> makeTsvPrinter(const PrinterContext& context) {
  return std::make_unique<TablePrinter>(context, Dialect::Tsv);
}

}  // namespace mokuji
