// The batch search: keywords converted and read into one query once, then one pass over each file
// with all of them, each hit pushed into the printer of the chosen format.
#include "batch/batch.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "index/index_format.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/match_marks.hpp"
#include "platform/batch_io.hpp"
#include "platform/data_file.hpp"
#include "platform/encoding.hpp"
#include "platform/signals.hpp"
#include "platform/utf8_text.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
#include "search/query.hpp"
#include "search/query_filters.hpp"
#include "search/query_marks.hpp"
#include "text/cp932.hpp"
#include "text/limits.hpp"
#include "text/utf8.hpp"

namespace mokuji {

namespace {

const std::uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Everything a batch run holds, set up once before the first file.
struct BatchState {
  QueryKeyword parsed;  // the keyword being read
  Query query;
  QueryFilters filters;  // the query for Shift-JIS and for UTF-8 files
  KeywordList keywords;
  ReadWindow window;
  DataFile files;
  TextOutput out;
  KeywordMarker marker;  // for the formats that mark matches
  bool marking = false;
  IndexFormat format;  // the file being searched
};

// Takes the scan's hits for one file into the printer.
class HitWriter final : public ScanSink {
 public:
  HitWriter(BatchState& state, HitPrinter& printer, const BatchFile& file)
      : state_(state), printer_(printer), file_(file) {}

  std::uint64_t hits() const { return hits_; }

  bool takeHit(const ScanHit& hit) override {
    ++hits_;
    const IndexText& text = state_.format.text();
    // The marks are made by the keywords in the file's encoding.
    if (state_.marking && &state_.marker.text() != &text) {
      state_.marker.setText(text);
      setMarkerQuery(state_.query, state_.marker);
    }
    printer_.hit(file_, BatchHit(text, state_.format.lineEnd(), hit.line, hit.lineOffset,
                                 RecordView{hit.record, hit.length}));
    return signals::interrupted() == 0 && !state_.out.failed();
  }
  bool wantsLineNumbers() const override { return printer_.wantsLineNumbers(); }
  bool refusesBinary() const override { return true; }

 private:
  BatchState& state_;
  HitPrinter& printer_;
  const BatchFile& file_;
  std::uint64_t hits_ = 0;
};

// The Shift-JIS form of a UTF-8 keyword, as the keyword line of a Shift-JIS file would show it: a
// character CP932 cannot hold as the geta mark.
std::string shownInShiftJis(const std::string& utf8) {
  std::string shown;
  const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::uint8_t* const end = p + utf8.size();
  while (p < end) {
    const DecodedCharacter c = decodeUtf8(p, end);
    const std::uint16_t code = c.valid ? cp932Code(c.value) : kNoCp932;
    if (code == kNoCp932) {
      shown += "\x81\xac";
    } else if (code < 0x100) {
      shown += static_cast<char>(code);
    } else {
      shown += static_cast<char>(code >> 8);
      shown += static_cast<char>(code & 0xFF);
    }
    p += c.length;
  }
  return shown;
}

// Whether the Shift-JIS bytes end in the first byte of a character whose other byte is missing.
bool endsInHalfCharacter(const IndexText& text, const std::string& bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::uint8_t* const end = p + bytes.size();
  while (p < end) {
    const std::size_t length = text.characterLength(p, end);
    if (p + length == end) return text.isPartial(p, length);
    p += length;
  }
  return false;
}

// Converts and reads every keyword into the query; false after reporting the first that cannot be
// used, or a search without a keyword that is not a NOT.
bool prepareKeywords(const BatchRequest& request, Encoding encoding, BatchState& state) {
  if (request.keywords.size() > kMaxKeywords) {
    reportError("at most " + std::to_string(kMaxKeywords) +
                " keywords can be given (the dialogue's limit)");
    return false;
  }
  std::string converted;
  std::string utf8;
  std::string typedUtf8;
  for (const BatchKeyword& keyword : request.keywords) {
    const std::string shown =
        "keyword '" + std::string(keyword.option) + withoutControls(keyword.text, encoding) + "': ";
    if (keyword.text.empty()) {
      reportError(shown, "empty");
      return false;
    }
    // The UTF-8 form, which searches UTF-8 files.
    if (!textToUtf8(encoding, keyword.text, utf8)) {
      reportError(shown, encoding == Encoding::ShiftJis ? "ends in half a character"
                                                        : "is not text in the terminal's encoding");
      return false;
    }
    // A character that Shift-JIS cannot hold is the geta mark in the Shift-JIS form: the keyword
    // finds nothing in a Shift-JIS file.
    if (!keywordToShiftJis(encoding, keyword.text, converted)) converted = shownInShiftJis(utf8);
    if (utf8.find_first_of("\r\n") != std::string::npos) {
      reportError(shown, "holds a line end");
      return false;
    }
    // Matched as typed it would be only its whole characters: refused, as half a character alone
    // is.
    if (endsInHalfCharacter(shiftJisText(), converted)) {
      reportError(shown, "ends in half a character");
      return false;
    }
    // A long option's -e form: the NOT mark, or the field's name and a colon, then the text.
    std::string typed;
    typedUtf8.clear();
    if (keyword.negated) {
      typed += '!';
      typedUtf8 += '!';
    }
    if (keyword.field != kAnyField) {
      std::string name;
      (void)textToUtf8(Encoding::ShiftJis, fieldName(keyword.field), name);
      typed += std::string(fieldName(keyword.field)) + ':';
      typedUtf8 += name + ':';
    }
    typed += converted;
    typedUtf8 += utf8;
    const KeywordParse parse =
        parseKeyword(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size(),
                     keyword.mode, request.syntax, state.parsed);
    if (parse == KeywordParse::TooLong) {
      // The text counts, its alternatives together (a field name, ! and | not counted).
      reportError(shown, "longer than " + std::to_string(kKeywordBytes) +
                             " bytes of Shift-JIS (the dialogue's limit)");
      return false;
    }
    if (parse == KeywordParse::Empty) {
      reportError(shown,
                  "has an empty part (the text after a field name or !, or an alternative "
                  "between bars)");
      return false;
    }
    // The UTF-8 form searches UTF-8 files, character for character the Shift-JIS one.
    (void)attachUtf8(state.parsed, bytesOf(typedUtf8), typedUtf8.size());
    (void)state.query.add(state.parsed);  // never full: the count is checked above
    state.keywords.add(state.parsed);
  }
  if (!state.query.hasPositive()) {
    reportError("every keyword is a NOT (!): a search needs one that is not");
    return false;
  }
  return true;
}

}  // namespace

int runBatch(const BatchRequest& request) {
  const Encoding encoding = setUpLocale(request.encoding);
  // Set up once: the window, the tables of the translation and the output buffer.
  // Default-initialised: the buffers are not zeroed, so their untouched pages stay unmapped.
  const auto state = std::make_unique_for_overwrite<BatchState>();
  std::string error;
  if (!state->out.setUp(encoding, error)) {
    reportError(error);
    return kBatchError;
  }
  if (!prepareKeywords(request, encoding, *state)) return kBatchError;
  state->filters.set(state->query);

  const BatchFormat* format = findBatchFormat(request.print.wanted() ? kListBatchFormat
                                              : request.countOnly    ? kCountBatchFormat
                                                                     : request.format);
  if (format == nullptr) {
    reportError("no output format '", withoutControls(request.format, encoding), "'");
    return kBatchError;
  }
  const bool colour = coloursWantedOnStandardOutput(request.colour);
  state->marking = colour;
  if (colour) setMarkerQuery(state->query, state->marker);
  const std::unique_ptr<HitPrinter> printer = format->make(
      PrinterContext{state->out, state->keywords, colour, colour ? &state->marker : nullptr,
                     request.byteOrderMark, &request.print, encoding});
  if (!printer->setUp(error)) {
    reportError(error);
    return kBatchError;
  }
  signals::installBatchHandlers();
  state->files.setStop([] { return signals::interrupted() != 0; });

  printer->beginRun();
  const bool withNames = request.withFileName.value_or(request.files.size() > 1);
  bool anyHit = false;
  bool anyError = false;
  for (const std::string& name : request.files) {
    const std::string shownName = withoutControls(name, encoding);
    const char* reason = nullptr;
    const int handle = state->files.open(bytesOf(name), name.size(), FilePolicy::Streams, reason);
    if (handle < 0) {
      (void)state->out.flush();
      reportError(shownName, ": ", reason);
      anyError = true;
      continue;
    }
    BatchFile file;
    file.name = name;
    file.shownName = shownName;
    file.periodical = request.search.periodical;
    if (file.periodical == nullptr && name != "-") {
      file.periodical = periodicalOfFileName(bytesOf(name), name.size());
    }
    file.showName = withNames;
    FileStamp before;
    const bool stamped = state->files.stampFile(handle, before);
    printer->beginFile(file);
    state->format.reset(request.search.indexEncoding);
    HitWriter writer(*state, *printer, file);
    const ScanEnd end =
        scanRecords(state->files, handle, state->window, state->filters, writer, state->format);
    FileStamp after;
    const bool shrank =
        stamped && state->files.stampFile(handle, after) && after.size < before.size;
    state->files.close();
    if (signals::interrupted() != 0) {
      // What the output still takes without waiting: main ends the program by the signal.
      (void)state->out.flush();
      return kBatchError;
    }
    if (end == ScanEnd::NotAnIndex) {
      // Nothing of it was searched or written, in any format.
      (void)state->out.flush();
      reportError(shownName, ": binary file, not an index");
      anyError = true;
      continue;
    }
    printer->endFile(file, writer.hits());
    anyHit = anyHit || writer.hits() > 0;
    if (end == ScanEnd::ReadFailed) {
      (void)state->out.flush();
      reportError(shownName, ": cannot be read to the end");
      anyError = true;
    } else if (shrank) {
      // Records the pass met may have moved, or gone, under it: its hits are reported, the file
      // is not taken as searched.
      (void)state->out.flush();
      reportError(shownName, ": shrank while it was searched");
      anyError = true;
    }
    if (state->out.failed()) break;
  }
  if (!state->out.failed() && !printer->endRun(error)) {
    (void)state->out.flush();
    reportError(error);
    return kBatchError;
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
