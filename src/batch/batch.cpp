// The batch search: keywords converted and prepared once, then one pass over each file with all
// of them, each hit pushed into the printer of the chosen format.
#include "batch/batch.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "index/index_format.hpp"
#include "index/keyword_filters.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/match_marks.hpp"
#include "match/twin_keyword.hpp"
#include "platform/batch_io.hpp"
#include "platform/data_file.hpp"
#include "platform/encoding.hpp"
#include "platform/signals.hpp"
#include "platform/utf8_text.hpp"
#include "search/keyword_list.hpp"
#include "search/periodicals.hpp"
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
  LineInput lines[kMaxKeywords];
  TwinKeyword twins[kMaxKeywords];  // each keyword for Shift-JIS and for UTF-8 files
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
      setMarkerKeywords(state_.keywords, state_.marker);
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

// Converts and prepares every keyword; false after reporting the first that cannot be used.
bool prepareKeywords(const BatchRequest& request, Encoding encoding, BatchState& state) {
  if (request.keywords.size() > kMaxKeywords) {
    reportError("at most " + std::to_string(kMaxKeywords) +
                " keywords can be given (the dialogue's limit)");
    return false;
  }
  std::string converted;
  std::string utf8;
  for (std::size_t i = 0; i < request.keywords.size(); ++i) {
    const BatchKeyword& keyword = request.keywords[i];
    const std::string shown = "keyword '" + withoutControls(keyword.text, encoding) + "': ";
    if (keyword.text.empty()) {
      reportError(shown, "empty");
      return false;
    }
    // The UTF-8 form searches UTF-8 files; a keyword that Shift-JIS cannot hold has no other and
    // finds nothing in a Shift-JIS file.
    if (!textToUtf8(encoding, keyword.text, utf8)) {
      reportError(shown, encoding == Encoding::ShiftJis ? "ends in half a character"
                                                        : "is not text in the terminal's encoding");
      return false;
    }
    const bool inShiftJis = keywordToShiftJis(encoding, keyword.text, converted);
    if (!inShiftJis) converted = shownInShiftJis(utf8);
    if (converted.size() > kKeywordBytes) {
      reportError(shown, "longer than " + std::to_string(kKeywordBytes) +
                             " bytes of Shift-JIS (the dialogue's limit)");
      return false;
    }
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
    LineInput& line = state.lines[i];
    line = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(converted.size()), {}};
    std::memcpy(line.text, converted.data(), converted.size());
    line.text[converted.size()] = kCR;
    state.keywords.add(line, keyword.mode, bytesOf(utf8), utf8.size(), inShiftJis);
    TwinKeyword& twin = state.twins[i];
    twin.inUtf8 = twin.utf8.prepare(bytesOf(utf8), utf8.size(), keyword.mode);
    twin.inShiftJis = inShiftJis && twin.shiftJis.prepareKeyword(line, keyword.mode);
    if (!twin.inUtf8 || (inShiftJis && !twin.inShiftJis)) {
      reportError(shown, "ends in half a character");
      return false;
    }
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

  const BatchFormat* format =
      findBatchFormat(request.countOnly ? kCountBatchFormat : request.format);
  if (format == nullptr) {
    reportError("no output format '", withoutControls(request.format, encoding), "'");
    return kBatchError;
  }
  const bool colour = coloursWantedOnStandardOutput(request.colour);
  state->marking = colour;
  if (colour) setMarkerKeywords(state->keywords, state->marker);
  const std::unique_ptr<HitPrinter> printer = format->make(
      PrinterContext{state->out, state->keywords, colour, colour ? &state->marker : nullptr});
  if (!printer->setUp(error)) {
    reportError(error);
    return kBatchError;
  }
  signals::installBatchHandlers();
  state->files.setStop([] { return signals::interrupted() != 0; });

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
    KeywordFilters filters;
    for (std::size_t i = 0; i < request.keywords.size(); ++i) filters.add(state->twins[i]);
    HitWriter writer(*state, *printer, file);
    const ScanEnd end =
        scanRecords(state->files, handle, state->window, filters, writer, state->format);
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
  // A reader that has gone away (`| head -1`) wanted no more: that ends the run quietly.
  if (!state->out.flush() && state->out.error() != EPIPE) {
    reportError("standard output: ", std::strerror(state->out.error()));
    return kBatchError;
  }
  if (anyError) return kBatchError;
  return anyHit ? kBatchMatched : kBatchNoMatch;
}

}  // namespace mokuji
