// The JSON format: one object a line, always UTF-8, with the file, its periodical (code and name,
// null when the file's name gives none), the line and offset as grep -n and -b give them, the
// fields by name ("summary" only when the record has a ninth field), and the numbers of the year,
// first-page and pages fields (null where a field reads as no number).
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch/field_numbers.hpp"
#include "batch/formats.hpp"
#include "batch/utf8_text.hpp"
#include "search/record_numbers.hpp"

namespace mokuji {

namespace {

// The JSON keys of the fields, each with the comma before it and the quote that opens its string.
constexpr std::string_view kJsonKeys[kRecordFields] = {
    ",\"year\":\"",       ",\"issue\":\"", ",\"title\":\"",  ",\"subtitle\":\"", ",\"kind\":\"",
    ",\"first_page\":\"", ",\"pages\":\"", ",\"author\":\"", ",\"summary\":\""};
// The keys again, each in room of its own, so that one is copied by a fixed-size copy.
constexpr std::size_t kKeyRoom = 16;
struct PaddedKey {
  char bytes[kKeyRoom] = {};
};
constexpr auto kPaddedKeys = [] {
  std::array<PaddedKey, kRecordFields> keys{};
  for (std::size_t i = 0; i < kRecordFields; ++i) {
    for (std::size_t k = 0; k < kJsonKeys[i].size(); ++k) keys[i].bytes[k] = kJsonKeys[i][k];
  }
  return keys;
}();
// A field's string is copied in chunks of this size, which may run on past its end.
constexpr std::size_t kChunk = 16;
constexpr std::size_t kJsonKeysBytes = [] {
  std::size_t bytes = 0;
  for (const std::string_view key : kJsonKeys) bytes += key.size();
  return bytes;
}();
static_assert([] {
  for (const std::string_view key : kJsonKeys) {
    if (key.size() > kKeyRoom) return false;
  }
  return true;
}());

// Bytes kept in a string (the file's part of each object, made once a file).
class StringBytes final : public ByteSink {
 public:
  explicit StringBytes(std::string& text) : text_(text) {}
  void put(const std::uint8_t* bytes, std::size_t count) override {
    text_.append(reinterpret_cast<const char*>(bytes), count);
  }

 private:
  std::string& text_;
};

// JSON strings: Shift-JIS text (or a UTF-8 index's text) converted to UTF-8 by the display's rules
// and escaped (Shift-JIS as it is converted, DataUse::JsonString), and names from outside the
// program escaped.
class JsonStrings final : public ByteSink {
 public:
  explicit JsonStrings(TextOutput& out) : out_(out), to_(&out) {}

  [[nodiscard]] bool setUp(std::string& error) { return utf8_.setUp(Encoding::Utf8, error); }

  // The string's text, after its opening quote (which its key holds), and the closing quote. A
  // lead byte without its second half (the start of a UTF-8 character without its rest) ends the
  // text as the stand-in. Data: Shift-JIS; Utf8Data: a UTF-8 index's text.
  void indexText(RecordView text, OutputKind kind) {
    if (kind == OutputKind::Utf8Data) {
      utf8_.write(text.bytes, text.length, kind, *this);
    } else {
      out_.translated(utf8_, text.bytes, text.length, DataUse::JsonString);
    }
    utf8_.endCharacter(*this);
    out_.raw("\"");
  }

  // The text's JSON string content (no quotes) in `strings`, which it resizes to room for the
  // most the translation may take; returns the bytes it took. A lead byte at the end is the
  // stand-in.
  std::size_t fieldStrings(RecordView text, std::string& strings) {
    // A chunk's room past the end, for the chunks in which the strings are copied.
    const std::size_t room = Utf8Text::room(text.length) + kChunk;
    if (strings.size() < room) strings.resize(room);
    auto* const o = reinterpret_cast<std::uint8_t*>(strings.data());
    std::size_t written = utf8_.translate(text.bytes, text.length, DataUse::JsonString, o);
    PlacedBytes end(o + written);
    utf8_.endCharacter(end);
    return written + end.count();
  }

  // The same string, quotes and all, kept in `json`.
  void shiftJis(std::string_view text, std::string& json) {
    StringBytes kept(json);
    to_ = &kept;
    raw("\"");
    std::string translated(SjisOutputStream::room(text.size()), '\0');
    translated.resize(utf8_.translate(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size(), DataUse::JsonString,
                                      reinterpret_cast<std::uint8_t*>(translated.data())));
    json += translated;
    utf8_.endCharacter(*this);
    raw("\"");
    to_ = &out_;
  }

  // Bytes from outside the program (a file name) as a JSON string, quotes and all, kept in
  // `json`: valid UTF-8 is kept, any other byte becomes U+FFFD. The C1 controls are escaped like
  // the others, so that the line holds no control character and the name still reads back
  // exactly.
  void utf8(std::string_view text, std::string& json) {
    StringBytes kept(json);
    to_ = &kept;
    raw("\"");
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t n = utf8SequenceAt(text, i);
      if (n == 0) {
        raw("\xEF\xBF\xBD");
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
    raw("\"");
    to_ = &out_;
  }

  void put(const std::uint8_t* bytes, std::size_t count) override {
    std::size_t from = 0;  // the start of the run that needs no escape
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      if (b != '"' && b != '\\' && b >= 0x20 && b != 0x7F) continue;
      to_->put(bytes + from, i - from);
      from = i + 1;
      if (b == '"' || b == '\\') {
        const char escaped[2] = {'\\', static_cast<char>(b)};
        raw(std::string_view(escaped, 2));
      } else {
        escape(b);
      }
    }
    to_->put(bytes + from, count - from);
  }

 private:
  void raw(std::string_view bytes) {
    to_->put(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

  // The character below U+0100 as a \u escape.
  void escape(std::uint8_t code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    raw(escaped);
  }

  TextOutput& out_;
  ByteSink* to_;  // where put() writes: the output, or a string kept for the file
  SjisOutputStream utf8_;
};

class JsonPrinter final : public HitPrinter {
 public:
  explicit JsonPrinter(const PrinterContext& context) : out_(context.out), json_(context.out) {}

  bool filesStandAlone() const override { return true; }

  bool setUp(std::string& error) override { return json_.setUp(error); }
  bool wantsLineNumbers() const override { return true; }

  // What every object of the file begins with, made once.
  void beginFile(const BatchFile& file) override {
    head_ = "{\"file\":";
    json_.utf8(file.name, head_);
    if (file.periodical != nullptr) {
      head_ += ",\"periodical\":\"";
      head_.append(file.periodical->nameCode, 2);
      head_ += "\",\"periodical_title\":";
      json_.shiftJis(periodicalName(*file.periodical), head_);
    } else {
      head_ += ",\"periodical\":null,\"periodical_title\":null";
    }
    head_ += ",\"line\":";
  }

  void hit(const BatchFile&, const BatchHit& hit) override {
    const RecordFields& record = hit.fields();
    if (hit.kind() == OutputKind::Data && wholeLine(hit, record)) return;
    out_.raw(head_);
    number(hit.line());
    out_.raw(",\"offset\":");
    number(hit.lineOffset());
    const std::size_t named = record.hasSummary() ? kRecordFields : kSummaryFieldIndex;
    for (std::size_t i = 0; i < named; ++i) {
      out_.raw(kJsonKeys[i]);
      json_.indexText(record.field(i), hit.kind());
    }
    const FieldNumbers numbers = fieldNumbers(record);
    writeNumber(",\"year_number\":", numbers.year);
    writeNumber(",\"first_page_number\":", numbers.firstPage);
    writeNumber(",\"pages_number\":", numbers.pages);
    out_.raw("}");
    out_.endLine();
  }

 private:
  // The object of a Shift-JIS record made in one piece, its fields' strings translated together
  // (the commas between them are their own characters, and a lead byte before one is the stand-in
  // either way), and written at once. False, having written nothing, when the translation holds a
  // comma that separates no fields (one after an odd lead byte, which the splitter keeps in its
  // field): the fields are then translated one by one.
  bool wholeLine(const BatchHit& hit, const RecordFields& record) {
    const std::size_t count = record.count;
    const RecordView text = count == 0
                                ? RecordView{record.bytes, 0}
                                : RecordView{record.bytes + record.fields[0].begin,
                                             record.fields[count - 1].end - record.fields[0].begin};
    const std::size_t translated = json_.fieldStrings(text, strings_);
    const char* const t = strings_.data();
    std::size_t ends[kRecordFields];  // where each field's string ends in strings_
    if (count > 0) {
      if (findCommas(t, translated, ends, count - 1) != count - 1) return false;
      ends[count - 1] = translated;
    }
    std::size_t from = 0;

    constexpr std::size_t kNumbersRoom = 5 * 24 + 128;  // the numbers and the fixed keys
    // Each field's copy may run a key's room or a chunk past its end.
    const std::size_t room =
        head_.size() + translated + kNumbersRoom + kJsonKeysBytes + kKeyRoom + kChunk;
    if (line_.size() < room) line_.resize(room);
    char* o = line_.data();
    o = copy(o, head_);
    o = digits(o, hit.line());
    o = copy(o, ",\"offset\":");
    o = digits(o, hit.lineOffset());
    const std::size_t named = record.hasSummary() ? kRecordFields : kSummaryFieldIndex;
    from = 0;
    for (std::size_t i = 0; i < named; ++i) {
      // Whole chunks, past the key and the string into room that what follows writes over.
      std::memcpy(o, kPaddedKeys[i].bytes, kKeyRoom);
      o += kJsonKeys[i].size();
      if (i < count) {
        const std::size_t length = ends[i] - from;
        for (std::size_t k = 0; k < length; k += kChunk) std::memcpy(o + k, t + from + k, kChunk);
        o += length;
        from = ends[i] + 1;
      }
      *o++ = '"';
    }
    const FieldNumbers numbers = fieldNumbers(record);
    o = numberOrNull(copy(o, ",\"year_number\":"), numbers.year);
    o = numberOrNull(copy(o, ",\"first_page_number\":"), numbers.firstPage);
    o = numberOrNull(copy(o, ",\"pages_number\":"), numbers.pages);
    *o++ = '}';
    out_.put(reinterpret_cast<const std::uint8_t*>(line_.data()),
             static_cast<std::size_t>(o - line_.data()));
    out_.endLine();
    return true;
  }

  // The places of the commas in [t, t + n) in `at`, as far as `most` of them; returns how many
  // there are, or most + 1 when there are more. t has room for 16 bytes past n, which may be read.
  static std::size_t findCommas(const char* t, std::size_t n, std::size_t* at, std::size_t most) {
    std::size_t found = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const auto commas = [&](std::size_t from) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))};
    };
    // 64 bytes at a time: a row holds a comma or so in every 30 bytes.
    for (; i + 64 <= n; i += 64) {
      for (std::uint64_t bits =
               commas(i) | commas(i + 16) << 16 | commas(i + 32) << 32 | commas(i + 48) << 48;
           bits != 0; bits &= bits - 1) {
        if (found == most) return most + 1;
        at[found++] = i + static_cast<std::size_t>(__builtin_ctzll(bits));
      }
    }
    for (; i + 16 <= n; i += 16) {
      for (std::uint64_t bits = commas(i); bits != 0; bits &= bits - 1) {
        if (found == most) return most + 1;
        at[found++] = i + static_cast<std::size_t>(__builtin_ctzll(bits));
      }
    }
    if (i < n) {
      // The last bytes in one load, into the room past them (whose bits are dropped).
      for (std::uint64_t bits = commas(i) & ((std::uint64_t{1} << (n - i)) - 1); bits != 0;
           bits &= bits - 1) {
        if (found == most) return most + 1;
        at[found++] = i + static_cast<std::size_t>(__builtin_ctzll(bits));
      }
      i = n;
    }
#endif
    for (; i < n; ++i) {
      if (t[i] != ',') continue;
      if (found == most) return most + 1;
      at[found++] = i;
    }
    return found;
  }

  static char* copy(char* o, std::string_view bytes) {
    std::memcpy(o, bytes.data(), bytes.size());
    return o + bytes.size();
  }
  static char* digits(char* o, std::uint64_t n) { return writeDecimal(o, n); }
  static char* numberOrNull(char* o, std::optional<std::uint64_t> value) {
    return value ? digits(o, *value) : copy(o, "null");
  }

  void number(std::uint64_t n) {
    char buffer[24];
    out_.raw(std::string_view(buffer, static_cast<std::size_t>(digits(buffer, n) - buffer)));
  }

  // A number field's number, or null when the field does not read as one.
  void writeNumber(std::string_view name, std::optional<std::uint64_t> value) {
    out_.raw(name);
    if (!value) {
      out_.raw("null");
      return;
    }
    number(*value);
  }

  TextOutput& out_;
  JsonStrings json_;
  std::string head_;     // the file's part of each object, through "line":
  std::string strings_;  // the fields' strings of a hit, translated together
  std::string line_;     // the object of a hit, made whole
};

}  // namespace

std::unique_ptr<HitPrinter> makeJsonPrinter(const PrinterContext& context) {
  return std::make_unique<JsonPrinter>(context);
}

}  // namespace mokuji
