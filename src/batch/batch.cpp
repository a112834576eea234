// The batch search: keywords converted and prepared once, then one pass over each file with all
// of them, each hit formatted straight into the output buffer.
#include "batch/batch.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/keyword_set.hpp"
#include "match/match_marks.hpp"
#include "platform/batch_io.hpp"
#include "present/record_layout.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"

namespace mokuji {

namespace {

// The JSON names of the fields, in field order.
constexpr const char* kJsonFields[] = {"year",       "issue", "title",  "subtitle", "kind",
                                       "first_page", "pages", "author", "summary"};
constexpr std::size_t kFieldCount = 9;

const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The line of a record: without the LF that ends the line before it and without its own CR.
RecordView lineOf(const std::uint8_t* record, std::size_t length) {
  RecordView line{record, length};
  if (line.length > 0 && line.bytes[line.length - 1] == kCR) --line.length;
  if (line.length > 0 && line.bytes[0] == kLF) {
    ++line.bytes;
    --line.length;
  }
  return line;
}

// Where each field of a record starts and ends, by the display's walk: field 1 after the control
// bytes that open the record, fields split at commas, a lead byte taking the byte after it.
struct Fields {
  RecordView field[kFieldCount];
  std::size_t count = 0;
  bool hasSummary() const { return count == kFieldCount; }
};

Fields fieldsOf(RecordView record) {
  record = throughRecordEnd(record);
  Fields fields;
  std::size_t position = firstFieldStart(record);
  std::size_t start = position;
  while (position < record.length && fields.count < kFieldCount) {
    const std::uint8_t b = record.bytes[position];
    if (b == ',' || b == kCR) {
      fields.field[fields.count++] = RecordView{record.bytes + start, position - start};
      ++position;
      start = position;
      if (b == kCR) return fields;
      continue;
    }
    position += isLeadByte(b) && position + 1 < record.length ? 2 : 1;
  }
  if (fields.count < kFieldCount && position > start) {
    fields.field[fields.count++] = RecordView{record.bytes + start, position - start};
  }
  return fields;
}

// The printed layout on standard output: line ends LF, not the printer's CR LF.
class RecordOutput final : public TextSink {
 public:
  explicit RecordOutput(TextOutput& out) : out_(out) {}

  void piece(std::string_view text) override {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') continue;
      write(text.substr(from, i - from));
      if (text[i] == '\n') {
        out_.endCharacter();
        out_.raw("\n");
      }
      from = i + 1;
    }
    write(text.substr(from));
  }
  // The record's and the keywords' bytes: control bytes become stand-ins.
  void data(const std::uint8_t* bytes, std::size_t count) override { out_.data(bytes, count); }

 private:
  void write(std::string_view text) {
    if (!text.empty()) out_.text(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  TextOutput& out_;
};

// JSON strings: Shift-JIS text converted to UTF-8 by the display's rules, then escaped.
class JsonStrings final : public ByteSink {
 public:
  explicit JsonStrings(TextOutput& out) : out_(out) {}

  [[nodiscard]] bool setUp(std::string& error) { return utf8_.setUp(Encoding::Utf8, error); }

  void shiftJis(RecordView text) {
    out_.raw("\"");
    utf8_.write(text.bytes, text.length, OutputKind::Data, *this);
    utf8_.endCharacter(*this);
    out_.raw("\"");
  }

  // Bytes from outside the program (a file name): valid UTF-8 is kept, any other byte becomes
  // U+FFFD.
  void utf8(std::string_view text) {
    out_.raw("\"");
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t n = validSequence(text, i);
      if (n == 0) {
        out_.raw("\xEF\xBF\xBD");
        ++i;
        continue;
      }
      put(reinterpret_cast<const std::uint8_t*>(text.data() + i), n);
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
      } else if (b < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
        out_.raw(escaped);
      } else {
        out_.put(&b, 1);
      }
    }
  }

 private:
  static std::size_t validSequence(std::string_view s, std::size_t i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      min = 0x10000;
    } else {
      return 0;
    }
    if (i + n > s.size()) return 0;
    std::uint32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<std::uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return 0;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
  }

  TextOutput& out_;
  SjisOutputStream utf8_;
};

// Everything a batch run holds, set up once before the first file.
struct BatchState {
  LineInput lines[kMaxKeywords];
  Matcher matchers[kMaxKeywords];
  KeywordSet set;
  KeywordList keywords;
  ReadWindow window;
  InputFiles files;
  TextOutput out;
  JsonStrings json{out};
  // The line format's marks, when colour is on.
  bool colour = false;
  KeywordMarker marker;
  MatchMarks marks;
};

// Takes the scan's hits for one file.
class HitWriter final : public ScanSink {
 public:
  HitWriter(BatchState& state, const BatchRequest& request, const std::string& name, bool withName,
            const Periodical* periodical)
      : state_(state),
        request_(request),
        name_(name),
        withName_(withName),
        periodical_(periodical) {}

  std::uint64_t hits() const { return hits_; }

  bool takeHit(std::uint64_t offset, const std::uint8_t* record, std::size_t length) override {
    ++hits_;
    if (!request_.countOnly) write(offset, record, length);
    return !interrupted() && !state_.out.failed();
  }

  void passed(const std::uint8_t* begin, const std::uint8_t* end) override {
    if (request_.format != BatchFormat::Json || request_.countOnly) return;
    for (const std::uint8_t* p = begin; p < end;) {
      const void* lf = std::memchr(p, kLF, static_cast<std::size_t>(end - p));
      if (lf == nullptr) break;
      ++lines_;
      p = static_cast<const std::uint8_t*>(lf) + 1;
    }
  }

 private:
  void write(std::uint64_t offset, const std::uint8_t* record, std::size_t length) {
    TextOutput& out = state_.out;
    switch (request_.format) {
      case BatchFormat::Line: {
        if (withName_) {
          out.raw(name_);
          out.raw(":");
        }
        const RecordView line = lineOf(record, length);
        if (state_.colour) {
          writeMarked(record, length, line);
        } else {
          out.data(line.bytes, line.length);
        }
        out.endLine();
        return;
      }
      case BatchFormat::Record: {
        const RecordView view{record, length};
        const bool summary =
            periodical_ != nullptr ? periodical_->showsSummary : fieldsOf(view).hasSummary();
        RecordOutput sink(out);
        writePrintedRecord(sink, state_.keywords, summary, view);
        out.endCharacter();
        out.lineBoundary();
        return;
      }
      case BatchFormat::Json: {
        const bool afterLf = length > 0 && record[0] == kLF;
        char number[64];
        out.raw("{\"file\":");
        state_.json.utf8(name_);
        std::snprintf(number, sizeof number, ",\"line\":%llu,\"offset\":%llu",
                      static_cast<unsigned long long>(lines_ + (afterLf ? 1 : 0) + 1),
                      static_cast<unsigned long long>(offset + (afterLf ? 1 : 0)));
        out.raw(number);
        const Fields fields = fieldsOf(RecordView{record, length});
        const std::size_t named = fields.hasSummary() ? kFieldCount : kFieldCount - 1;
        for (std::size_t i = 0; i < named; ++i) {
          out.raw(",\"");
          out.raw(kJsonFields[i]);
          out.raw("\":");
          state_.json.shiftJis(i < fields.count ? fields.field[i] : RecordView{record, 0});
        }
        out.raw("}");
        out.endLine();
        return;
      }
    }
  }

  // The line with its matches in reverse video. The marks cover whole characters, so every piece
  // of data between them starts and ends at a character boundary; the escape bytes are the
  // program's own and never pass the stand-in rule.
  void writeMarked(const std::uint8_t* record, std::size_t length, RecordView line) {
    TextOutput& out = state_.out;
    state_.marker.mark(record, length, state_.marks);
    const auto begin = static_cast<std::size_t>(line.bytes - record);
    const std::size_t end = begin + line.length;
    std::size_t at = begin;
    for (MatchMarks::Run run = state_.marks.nextRun(at, end); run.begin < run.end;
         run = state_.marks.nextRun(at, end)) {
      out.data(record + at, run.begin - at);
      out.raw("\x1b[7m");
      out.data(record + run.begin, run.end - run.begin);
      out.raw("\x1b[27m");
      at = run.end;
    }
    out.data(record + at, end - at);
  }

  BatchState& state_;
  const BatchRequest& request_;
  const std::string& name_;
  bool withName_;
  const Periodical* periodical_;
  std::uint64_t hits_ = 0;
  // LFs before the record being looked at: its line is one more, or two when the record begins
  // with the LF that ends the line before it (grep's line numbers, also for a lone LF in a field).
  std::uint64_t lines_ = 0;
};

// Converts and prepares every keyword; false after reporting the first that cannot be used.
bool prepareKeywords(const BatchRequest& request, Encoding encoding, BatchState& state) {
  if (request.keywords.size() > kMaxKeywords) {
    reportError("at most 6 keywords can be given (the dialogue's limit)");
    return false;
  }
  std::string converted;
  for (std::size_t i = 0; i < request.keywords.size(); ++i) {
    const BatchKeyword& keyword = request.keywords[i];
    const std::string shown = "keyword '" + keyword.text + "': ";
    if (keyword.text.empty()) {
      reportError(shown, "empty");
      return false;
    }
    if (!keywordToShiftJis(encoding, keyword.text, converted)) {
      reportError(shown, "has a character that Shift-JIS cannot hold");
      return false;
    }
    if (converted.size() > kKeywordBytes) {
      reportError(shown, "longer than 20 bytes of Shift-JIS (the dialogue's limit)");
      return false;
    }
    if (converted.find_first_of("\r\n") != std::string::npos) {
      reportError(shown, "holds a line end");
      return false;
    }
    LineInput& line = state.lines[i];
    line = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(converted.size()), {}};
    std::memcpy(line.text, converted.data(), converted.size());
    line.text[converted.size()] = kCR;
    state.keywords.add(line, keyword.mode);
    if (!state.matchers[i].prepareKeyword(line, keyword.mode)) {
      reportError(shown, "ends in half a character");
      return false;
    }
    state.set.add(state.matchers[i]);
  }
  return true;
}

}  // namespace

int runBatch(const BatchRequest& request) {
  const Encoding encoding = setUpLocaleEncoding(request.encoding);
  // Set up once: the window, the tables of the translation and the output buffer.
  // Default-initialised: the buffers are not zeroed, so their untouched pages stay unmapped.
  const auto state = std::make_unique_for_overwrite<BatchState>();
  std::string error;
  const bool json = request.format == BatchFormat::Json && !request.countOnly;
  if (!state->out.setUp(encoding, error) || (json && !state->json.setUp(error))) {
    reportError(error);
    return kBatchError;
  }
  if (!prepareKeywords(request, encoding, *state)) return kBatchError;
  state->colour = request.format == BatchFormat::Line && !request.countOnly &&
                  coloursWantedOnStandardOutput(request.colour);
  if (state->colour) setMarkerKeywords(state->keywords, state->marker);
  catchInterrupts();

  const bool withNames = request.withFileName.value_or(request.files.size() > 1);
  bool anyHit = false;
  bool anyError = false;
  for (const std::string& name : request.files) {
    const char* reason = nullptr;
    const int handle = state->files.open(name.c_str(), reason);
    if (handle < 0) {
      (void)state->out.flush();
      reportError(name, ": ", reason);
      anyError = true;
      continue;
    }
    const Periodical* periodical =
        name == "-" ? nullptr : periodicalOfFileName(bytesOf(name), name.size());
    HitWriter writer(*state, request, name, withNames, periodical);
    const ScanEnd end = scanRecords(state->files, handle, state->window, state->set, writer);
    state->files.close();
    if (interrupted()) {
      (void)state->out.flush();
      endByPendingSignal();
    }
    if (request.countOnly) {
      if (withNames) {
        state->out.raw(name);
        state->out.raw(":");
      }
      char count[32];
      std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(writer.hits()));
      state->out.raw(count);
      state->out.endLine();
    }
    anyHit = anyHit || writer.hits() > 0;
    if (end == ScanEnd::ReadFailed) {
      (void)state->out.flush();
      reportError(name, ": cannot be read to the end");
      anyError = true;
    }
    if (state->out.failed()) break;
  }
  // A reader that has gone away (`| head -1`) wanted no more: that ends the run quietly.
  if (!state->out.flush() && state->out.error() != EPIPE) {
    reportError("standard output: ", std::strerror(state->out.error()));
    return kBatchError;
  }
  if (anyError) return kBatchError;
  return anyHit ? kBatchMatched : kBatchNoMatch;
}

}  // namespace mokuji
