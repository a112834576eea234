// The JSON format: one object a line, always UTF-8, with the file, its periodical (code and name,
// null when the file's name gives none), the line and offset as grep -n and -b give them, the
// fields by name ("summary" only when the record has a ninth field), and the numbers of the year,
// first-page and pages fields (null where a field reads as no number).
#include <cstdio>
#include <optional>

#include "batch/formats.hpp"
#include "batch/utf8_text.hpp"
#include "search/record_numbers.hpp"

namespace mokuji {

namespace {

// The JSON names of the fields, in field order.
constexpr const char* kJsonFields[kRecordFields] = {
    "year", "issue", "title", "subtitle", "kind", "first_page", "pages", "author", "summary"};

// JSON strings: Shift-JIS text (or a UTF-8 index's text) converted to UTF-8 by the display's rules,
// then escaped.
class JsonStrings final : public ByteSink {
 public:
  explicit JsonStrings(TextOutput& out) : out_(out) {}

  [[nodiscard]] bool setUp(std::string& error) { return utf8_.setUp(Encoding::Utf8, error); }

  // A lead byte without its second half (the start of a UTF-8 character without its rest) ends
  // the text as the stand-in. Data: Shift-JIS; Utf8Data: a UTF-8 index's text.
  void shiftJis(std::string_view text) {
    indexText(RecordView{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
              OutputKind::Data);
  }
  void indexText(RecordView text, OutputKind kind) {
    out_.raw("\"");
    utf8_.write(text.bytes, text.length, kind, *this);
    utf8_.endCharacter(*this);
    out_.raw("\"");
  }

  // Bytes from outside the program (a file name): valid UTF-8 is kept, any other byte becomes
  // U+FFFD. The C1 controls are escaped like the others, so that the line holds no control
  // character and the name still reads back exactly.
  void utf8(std::string_view text) {
    out_.raw("\"");
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t n = utf8SequenceAt(text, i);
      if (n == 0) {
        out_.raw("\xEF\xBF\xBD");
        ++i;
        continue;
      }
      const auto second = static_cast<std::uint8_t>(text[i + (n > 1 ? 1 : 0)]);
      if (n == 2 && static_cast<std::uint8_t>(text[i]) == 0xC2 && second <= 0x9F) {
        escape(second);
      } else {
        put(reinterpret_cast<const std::uint8_t*>(text.data() + i), n);
      }
      i += n;
    }
    out_.raw("\"");
  }

  void put(const std::uint8_t* bytes, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      if (b == '"' || b == '\\') {
        const char escaped[2] = {'\\', static_cast<char>(b)};
        out_.raw(std::string_view(escaped, 2));
      } else if (b < 0x20 || b == 0x7F) {
        escape(b);
      } else {
        out_.put(&b, 1);
      }
    }
  }

 private:
  // The character below U+0100 as a \u escape.
  void escape(std::uint8_t code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    out_.raw(escaped);
  }

  TextOutput& out_;
  SjisOutputStream utf8_;
};

class JsonPrinter final : public HitPrinter {
 public:
  explicit JsonPrinter(const PrinterContext& context) : out_(context.out), json_(context.out) {}

  bool setUp(std::string& error) override { return json_.setUp(error); }
  bool wantsLineNumbers() const override { return true; }

  void hit(const BatchFile& file, const BatchHit& hit) override {
    char number[64];
    out_.raw("{\"file\":");
    json_.utf8(file.name);
    if (file.periodical != nullptr) {
      out_.raw(",\"periodical\":\"");
      out_.put(reinterpret_cast<const std::uint8_t*>(file.periodical->nameCode), 2);
      out_.raw("\",\"periodical_title\":");
      json_.shiftJis(periodicalName(*file.periodical));
    } else {
      out_.raw(",\"periodical\":null,\"periodical_title\":null");
    }
    std::snprintf(number, sizeof number, ",\"line\":%llu,\"offset\":%llu",
                  static_cast<unsigned long long>(hit.line()),
                  static_cast<unsigned long long>(hit.lineOffset()));
    out_.raw(number);
    const RecordFields& record = hit.fields();
    const std::size_t named = record.hasSummary() ? kRecordFields : kSummaryFieldIndex;
    for (std::size_t i = 0; i < named; ++i) {
      out_.raw(",\"");
      out_.raw(kJsonFields[i]);
      out_.raw("\":");
      json_.indexText(record.field(i), hit.kind());
    }
    writeNumber(",\"year_number\":", yearNumber(record));
    writeNumber(",\"first_page_number\":", firstPageNumber(record));
    writeNumber(",\"pages_number\":", pagesNumber(record));
    out_.raw("}");
    out_.endLine();
  }

 private:
  // A number field's number, or null when the field does not read as one.
  void writeNumber(std::string_view name, std::optional<std::uint64_t> value) {
    out_.raw(name);
    if (!value) {
      out_.raw("null");
      return;
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(*value));
    out_.raw(digits);
  }

  TextOutput& out_;
  JsonStrings json_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeJsonPrinter(const PrinterContext& context) {
  return std::make_unique<JsonPrinter>(context);
}

}  // namespace mokuji
