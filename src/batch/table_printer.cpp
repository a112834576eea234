// The table formats, CSV and TSV: one header row for the whole run, then a row of fifteen columns
// a hit, always UTF-8 and never marked. CSV is quoted as RFC 4180 has it, rows ending in CR LF, a
// line feed in a field kept inside the quotes; TSV has no quoting and LF row ends, so a tab, CR
// or LF in a field becomes the stand-in. Control bytes a row cannot carry are stand-ins in both.
#include <charconv>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    bool nameUnchanged = unchanged(fileName_);
    for (const char c : fileName_) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b < 0x20 || b == 0x7F) nameUnchanged = false;
    }
    // The file's cells begin every row of the file: made once.
    prefix_.clear();
    if (nameUnchanged) {
      prefix_ += fileName_;
    } else {
      cell(fileName_, prefix_);
    }
    prefix_ += separatorByte();
    cell(periodical_.code, prefix_);
    prefix_ += separatorByte();
  }

  void hit(const BatchFile&, const BatchHit& hit) override {
    const RecordFields& record = hit.fields();
    if (hit.kind() == OutputKind::Data && record.count > 0 && wholeRow(hit, record)) return;
    out_.raw(prefix_);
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
  // The row of a Shift-JIS record made in one piece when its fields' text needs no quoting and no
  // stand-in: the fields translated together (the commas between them are characters of their
  // own to the translation, and a lead byte before one is the stand-in either way), the commas
  // their separators. False, having written nothing, when the translation holds a comma that
  // separates no fields (one after an odd lead byte, which the splitter keeps in its field) or a
  // byte the row changes: the fields are then taken one by one.
  bool wholeRow(const BatchHit& hit, const RecordFields& record) {
    const std::size_t count = record.count;
    const std::size_t begin = record.fields[0].begin;
    const RecordView text{record.bytes + begin, record.fields[count - 1].end - begin};
    constexpr std::size_t kNumbersRoom = 4 * 24 + kRecordFields + 8;
    const std::size_t room = prefix_.size() + Utf8Text::room(text.length) + kNumbersRoom;
    if (row_.size() < room) row_.resize(room);
    char* o = row_.data();
    std::memcpy(o, prefix_.data(), prefix_.size());
    o += prefix_.size();
    o = writeDecimal(o, hit.line());
    *o++ = separatorByte();
    // The fields' text is translated into its place in the row.
    const std::size_t translated = utf8_.translateAt(text, o);
    if (!plainRow(o, translated, count - 1)) return false;
    o += translated;
    // The fields the record lacks are empty.
    for (std::size_t i = count; i < kRecordFields; ++i) *o++ = separatorByte();
    const FieldNumbers numbers = fieldNumbers(record);
    for (const std::optional<std::uint64_t> value :
         {numbers.year, numbers.firstPage, numbers.pages}) {
      *o++ = separatorByte();
      if (value) o = writeDecimal(o, *value);
    }
    if (dialect_ == Dialect::Csv) *o++ = '\r';
    out_.put(reinterpret_cast<const std::uint8_t*>(row_.data()),
             static_cast<std::size_t>(o - row_.data()));
    out_.endLine();
    return true;
  }

  // Whether the fields' translated text, joined by commas, holds exactly `separators` commas and
  // no other byte the row changes (those of unchanged()); for TSV its commas become tabs. The row
  // has room for 16 bytes past the text, which may be read.
  bool plainRow(char* t, std::size_t n, std::size_t separators) const {
    const bool csv = dialect_ == Dialect::Csv;
    std::size_t commas = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quoteOrTab = _mm_set1_epi8(csv ? '"' : '\t');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      // The translation leaves no control byte but CR, LF and BEL: any control byte will do.
      const __m128i changed = _mm_or_si128(_mm_cmpeq_epi8(v, quoteOrTab),
                                           _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v));
      if (_mm_movemask_epi8(changed) != 0) return false;
      const __m128i commasAt = _mm_cmpeq_epi8(v, comma);
      const auto found = static_cast<unsigned>(_mm_movemask_epi8(commasAt));
      if (found == 0) continue;
      // A few a row: counted one by one (a popcount is a library call without the instruction).
      for (unsigned rest = found; rest != 0; rest &= rest - 1) ++commas;
      if (!csv) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i),
                         _mm_or_si128(_mm_andnot_si128(commasAt, v), _mm_and_si128(commasAt, tab)));
      }
    }
    if (csv && i < n) {
      // The last bytes of a CSV row in one load, into the row's room past them (whose bits are
      // dropped): the row goes on with its numbers.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      const auto within = static_cast<unsigned>((1u << (n - i)) - 1);
      const __m128i changed = _mm_or_si128(_mm_cmpeq_epi8(v, quoteOrTab),
                                           _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v));
      if ((static_cast<unsigned>(_mm_movemask_epi8(changed)) & within) != 0) return false;
      for (unsigned rest =
               static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))) & within;
           rest != 0; rest &= rest - 1) {
        ++commas;
      }
      i = n;
    }
#endif
    for (; i < n; ++i) {
      const char c = t[i];
      if (c == ',') {
        ++commas;
        if (!csv) t[i] = '\t';
      } else if (c == (csv ? '"' : '\t') || static_cast<std::uint8_t>(c) < 0x20) {
        return false;
      }
    }
    return commas == separators;
  }

  char separatorByte() const { return dialect_ == Dialect::Csv ? ',' : '\t'; }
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
    cellText_.clear();
    cell(text, cellText_);
    out_.raw(cellText_);
  }

  // The cell of the text, appended to `out`.
  void cell(std::string_view text, std::string& out) const {
    bool quoted = false;
    if (dialect_ == Dialect::Csv) {
      for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
          quoted = true;
          break;
        }
      }
    }
    if (quoted) out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(text[i]);
      const bool quote = quoted && b == '"';
      if (kept(b) && !quote) continue;
      out += text.substr(from, i - from);
      if (quote) {
        out += "\"\"";
      } else {
        out += static_cast<char>(kStandIn);
      }
      from = i + 1;
    }
    out += text.substr(from);
    if (quoted) out += '"';
  }

  TextOutput& out_;
  Dialect dialect_;
  bool bom_;
  Utf8Text utf8_;
  PeriodicalText periodical_;
  std::string fileName_;
  std::string prefix_;  // the file's cells and their separators, which begin each row
  std::string text_;
  std::string cellText_;  // cell()'s own
  std::string row_;       // a row made whole
};

}  // namespace

std::unique_ptr<HitPrinter> makeCsvPrinter(const PrinterContext& context) {
  return std::make_unique<TablePrinter>(context, Dialect::Csv);
}

std::unique_ptr<HitPrinter> makeTsvPrinter(const PrinterContext& context) {
  return std::make_unique<TablePrinter>(context, Dialect::Tsv);
}

}  // namespace mokuji
