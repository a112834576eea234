// The batch search: keywords converted and read into one query once, then one pass over each file
// with all of them, each hit pushed into the printer of the chosen format.
#include "batch/batch.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "index/index_format.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/match_marks.hpp"
#include "platform/batch_io.hpp"
#include "platform/data_file.hpp"
#include "platform/encoding.hpp"
#include "platform/ordered_output.hpp"
#include "platform/processors.hpp"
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

// What the run reads into, once, before the first file.
struct Keywords {
  QueryKeyword parsed;  // the keyword being read
  Query query;
  KeywordList keywords;
};

// What a search of one file needs of its own: the whole run's with one worker, each worker's of a
// search of several files at once. The filters and the matchers tune themselves on the first run
// they see, and the marker is set to each file's encoding, so none of this is shared between
// workers.
struct Searcher {
  QueryFilters filters;  // the query for Shift-JIS and for UTF-8 files
  KeywordMarker marker;  // for the formats that mark matches
  bool marking = false;
  IndexFormat format;  // the file being searched
  ReadWindow window;
  DataFile files;
  TextOutput out;
  std::unique_ptr<HitPrinter> printer;
};

// What the run is, the same for every file.
struct Run {
  const BatchRequest& request;
  Encoding encoding;
  const BatchFormat* format;
  const Keywords& keywords;
  bool colour;
  bool withNames;
};

// Takes the scan's hits for one file into the printer.
class HitWriter final : public ScanSink {
 public:
  HitWriter(Searcher& searcher, const Query& query, const BatchFile& file)
      : searcher_(searcher), query_(query), file_(file) {}

  std::uint64_t hits() const { return hits_; }

  bool takeHit(const ScanHit& hit) override {
    ++hits_;
    Searcher& s = searcher_;
    const IndexText& text = s.format.text();
    // The marks are made by the keywords in the file's encoding.
    if (s.marking && &s.marker.text() != &text) {
      s.marker.setText(text);
      setMarkerQuery(query_, s.marker);
    }
    s.printer->hit(file_, BatchHit(text, s.format.lineEnd(), hit.line, hit.lineOffset,
                                   RecordView{hit.record, hit.length}));
    return signals::interrupted() == 0 && !s.out.failed();
  }
  bool wantsLineNumbers() const override { return searcher_.printer->wantsLineNumbers(); }
  bool refusesBinary() const override { return true; }

 private:
  Searcher& searcher_;
  const Query& query_;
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
bool prepareKeywords(const BatchRequest& request, Encoding encoding, Keywords& state) {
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

// Sets a searcher's output up for the encoding; false after reporting why it cannot be.
bool setUpOutput(Encoding encoding, Searcher& s) {
  std::string error;
  if (s.out.setUp(encoding, error)) return true;
  reportError(error);
  return false;
}

// Sets the rest of a searcher up for the run (its output set up); false after reporting what
// failed.
bool setUpSearcher(const Run& run, Searcher& s) {
  std::string error;
  s.filters.set(run.keywords.query);
  s.marking = run.colour;
  if (run.colour) setMarkerQuery(run.keywords.query, s.marker);
  s.printer = run.format->make(
      PrinterContext{s.out, run.keywords.keywords, run.colour, run.colour ? &s.marker : nullptr,
                     run.request.byteOrderMark, &run.request.print, run.encoding});
  if (!s.printer->setUp(error)) {
    reportError(error);
    return false;
  }
  s.files.setStop([] { return signals::interrupted() != 0; });
  return true;
}

// What became of one file's search.
struct FileResult {
  std::uint64_t hits = 0;
  bool error = false;
  bool interrupted = false;         // a signal ended it: nothing more of the run is to go out
  std::vector<std::string> errors;  // its error lines, to follow its output
};

// Searches one file into the searcher's printer. Its output ends flushed, whole lines only, so
// that the run's output is the same in pieces however many files are searched at once.
FileResult searchFile(const Run& run, Searcher& s, const std::string& name) {
  FileResult result;
  const std::string shownName = withoutControls(name, run.encoding);
  const char* reason = nullptr;
  const int handle = s.files.open(bytesOf(name), name.size(), FilePolicy::Streams, reason);
  if (handle < 0) {
    result.errors.push_back(errorLine(shownName, ": ", reason));
    result.error = true;
    return result;
  }
  BatchFile file;
  file.name = name;
  file.shownName = shownName;
  file.periodical = run.request.search.periodical;
  if (file.periodical == nullptr && name != "-") {
    file.periodical = periodicalOfFileName(bytesOf(name), name.size());
  }
  file.showName = run.withNames;
  FileStamp before;
  const bool stamped = s.files.stampFile(handle, before);
  s.printer->beginFile(file);
  s.format.reset(run.request.search.indexEncoding);
  HitWriter writer(s, run.keywords.query, file);
  const ScanEnd end = scanRecords(s.files, handle, s.window, s.filters, writer, s.format);
  FileStamp after;
  const bool shrank = stamped && s.files.stampFile(handle, after) && after.size < before.size;
  s.files.close();
  result.hits = writer.hits();
  if (signals::interrupted() != 0) {
    // What the output still takes without waiting: main ends the program by the signal.
    (void)s.out.flush();
    result.interrupted = true;
    return result;
  }
  if (end == ScanEnd::NotAnIndex) {
    // Nothing of it was searched or written, in any format.
    (void)s.out.flush();
    result.errors.push_back(errorLine(shownName, ": binary file, not an index"));
    result.error = true;
    return result;
  }
  s.printer->endFile(file, writer.hits());
  (void)s.out.flush();
  if (end == ScanEnd::ReadFailed) {
    result.errors.push_back(errorLine(shownName, ": cannot be read to the end"));
    result.error = true;
  } else if (shrank) {
    // Records the pass met may have moved, or gone, under it: its hits are reported, the file
    // is not taken as searched.
    result.errors.push_back(errorLine(shownName, ": shrank while it was searched"));
    result.error = true;
  }
  return result;
}

// How many workers search the files: one a file at most, and one when the format carries
// something from file to file or standard input is given more than once (it is read once, by
// whoever comes first).
std::size_t workersFor(const BatchRequest& request, const HitPrinter& printer) {
  std::size_t workers =
      request.workers.value_or(std::min<std::size_t>(usableProcessors(), kDefaultMostWorkers));
  workers = std::min(workers, request.files.size());
  if (!printer.filesStandAlone()) workers = 1;
  if (std::count(request.files.begin(), request.files.end(), "-") > 1) workers = 1;
  return workers < 1 ? 1 : workers;
}

// The output of each worker's files that may wait for its turn, in memory.
constexpr std::size_t kWaitingBytesPerWorker = 256 * 1024;

// The files searched by `workers` workers at once (this thread one of them), their output in
// order. `first` is the searcher the run was set up with.
struct Tally {
  bool anyHit = false;
  bool anyError = false;
  bool interrupted = false;
};

bool searchInParallel(const Run& run, Searcher& first, std::size_t workers, Tally& tally,
                      OrderedOutput& ordered) {
  const std::vector<std::string>& files = run.request.files;
  std::vector<std::unique_ptr<Searcher>> searchers;
  searchers.push_back(nullptr);  // the first worker's is `first`
  first.files.allowMapping(false);
  first.out.makeReady();
  for (std::size_t w = 1; w < workers; ++w) {
    searchers.push_back(std::make_unique_for_overwrite<Searcher>());
    searchers.back()->files.allowMapping(false);
    if (!setUpOutput(run.encoding, *searchers.back()) || !setUpSearcher(run, *searchers.back())) {
      return false;
    }
    searchers.back()->out.makeReady();
  }
  std::vector<FileResult> results(files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&](Searcher& s) {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= files.size() || stop.load() || ordered.failed()) return;
      s.out.setTarget(&ordered.target(i));
      results[i] = searchFile(run, s, files[i]);
      s.out.setTarget(nullptr);
      if (results[i].interrupted) {
        stop.store(true);
        return;
      }
      for (std::string& line : results[i].errors) ordered.error(i, std::move(line));
      ordered.finish(i);
    }
  };
  std::vector<std::thread> threads;
  try {
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, std::ref(*searchers[w]));
  } catch (const std::system_error&) {
    // The system would start no more threads: the workers there are share the files.
  }
  work(first);
  for (std::thread& t : threads) t.join();

  // The files that went out, as far as a search of one after the other would have come.
  const std::size_t reported = ordered.failed() ? ordered.failedIn() + 1 : files.size();
  for (std::size_t i = 0; i < reported && i < files.size(); ++i) {
    if (results[i].interrupted) tally.interrupted = true;
    tally.anyHit = tally.anyHit || results[i].hits > 0;
    tally.anyError = tally.anyError || results[i].error;
  }
  if (signals::interrupted() != 0) tally.interrupted = true;
  return true;
}

}  // namespace

int runBatch(const BatchRequest& request) {
  const Encoding encoding = setUpLocale(request.encoding);
  // Set up once: the window, the tables of the translation and the output buffer.
  // Default-initialised: the buffers are not zeroed, so their untouched pages stay unmapped.
  const auto searcher = std::make_unique_for_overwrite<Searcher>();
  if (!setUpOutput(encoding, *searcher)) return kBatchError;
  const auto keywords = std::make_unique_for_overwrite<Keywords>();
  if (!prepareKeywords(request, encoding, *keywords)) return kBatchError;

  const BatchFormat* format = findBatchFormat(request.print.wanted() ? kListBatchFormat
                                              : request.countOnly    ? kCountBatchFormat
                                                                     : request.format);
  if (format == nullptr) {
    reportError("no output format '", withoutControls(request.format, encoding), "'");
    return kBatchError;
  }
  const Run run{request,
                encoding,
                format,
                *keywords,
                coloursWantedOnStandardOutput(request.colour),
                request.withFileName.value_or(request.files.size() > 1)};
  if (!setUpSearcher(run, *searcher)) return kBatchError;
  TextOutput& out = searcher->out;
  HitPrinter& printer = *searcher->printer;
  signals::installBatchHandlers();

  printer.beginRun();
  (void)out.flush();
  const std::size_t workers = workersFor(request, printer);
  Tally tally;
  bool outputFailed = false;
  int outputError = 0;
  if (workers > 1) {
    OrderedOutput ordered(request.files.size(), workers * kWaitingBytesPerWorker);
    if (!searchInParallel(run, *searcher, workers, tally, ordered)) return kBatchError;
    outputFailed = ordered.failed();
    outputError = ordered.error();
  } else {
    for (const std::string& name : request.files) {
      FileResult result = searchFile(run, *searcher, name);
      if (result.interrupted) {
        tally.interrupted = true;
        break;
      }
      for (const std::string& line : result.errors) writeErrorLine(line);
      tally.anyHit = tally.anyHit || result.hits > 0;
      tally.anyError = tally.anyError || result.error;
      if (out.failed()) break;
    }
    outputFailed = out.failed();
    outputError = out.error();
  }
  if (tally.interrupted) return kBatchError;  // main ends the program by the signal
  std::string error;
  if (!outputFailed && !printer.endRun(error)) {
    (void)out.flush();
    reportError(error);
    return kBatchError;
  }
  if (!outputFailed && !out.flush()) {
    outputFailed = true;
    outputError = out.error();
  }
  // A reader that has gone away (`| head -1`) wanted no more: that ends the run quietly.
  if (outputFailed && outputError != EPIPE) {
    reportError("standard output: ", std::strerror(outputError));
    return kBatchError;
  }
  if (tally.anyError) return kBatchError;
  return tally.anyHit ? kBatchMatched : kBatchNoMatch;
}

}  // namespace mokuji
