// The reading list of --print and --print-to: every hit laid out for paper (reading_list.hpp),
// sent as one job once the last file is searched, since the heading that opens it holds the count.
// Until then the pages wait in a scratch file. Nothing goes to standard output; no hit, no job.
//
// The job's title is "mokuji: KEYWORDS (N hits)"; what the print command says on its standard
// output (lp's request id) goes to standard error.
//
// --print sends the job to the printer (the default print path, or --printer and its options);
// --print-to=FILE lays it out with paps and turns it into a PDF with ps2pdf, written beside FILE
// and put in its place only when the whole job went through.
#include <cstdio>

#include "batch/formats.hpp"
#include "platform/clock.hpp"
#include "platform/paths.hpp"
#include "platform/scratch_file.hpp"
#include "platform/stand_in.hpp"
#include "present/job_title.hpp"
#include "present/reading_list.hpp"

namespace mokuji {

namespace {

// How long a list's job may take unless --printer-timeout says: a list of any length is to go
// out (ps2pdf takes some 20 s for 1,000 hits), and the user can end the run as any other. (The
// dialogue's limit keeps a frozen screen from waiting on a stuck command.)
constexpr int kListTimeoutSeconds = 24 * 60 * 60;

// The list's pages into the scratch file, in segments: a byte that says what follows (the
// program's own text, or a UTF-8 index's text), its length in four bytes, its bytes. The fixed
// texts and the Shift-JIS data go as the program's text, UTF-8 data as such; every control byte
// of the data is the stand-in, so that the program's text can go to the printer as it is.
constexpr std::uint8_t kShiftJisSegment = 0;
constexpr std::uint8_t kUtf8Segment = 1;
constexpr std::size_t kSegmentHead = 5;

class ScratchSink final : public TextSink {
 public:
  explicit ScratchSink(ScratchFile& file) : file_(file) {}
  void piece(std::string_view text) override {
    segment(kShiftJisSegment, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  void data(const std::uint8_t* bytes, std::size_t count) override {
    const std::uint8_t kind = utf8_ ? kUtf8Segment : kShiftJisSegment;
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // No trail byte is below 0x40, nor any byte of a UTF-8 character of more than one: a byte
      // below 0x20 is a character of its own.
      if (bytes[i] >= 0x20 && bytes[i] != 0x7F) continue;
      segment(kind, bytes + from, i - from);
      segment(kind, &kStandIn, 1);
      from = i + 1;
    }
    segment(kind, bytes + from, count - from);
  }
  void dataKind(OutputKind kind) override { utf8_ = kind == OutputKind::Utf8Data; }

 private:
  void segment(std::uint8_t kind, const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    const std::uint8_t head[kSegmentHead] = {
        kind, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
    file_.write(head, sizeof head);
    file_.write(bytes, count);
  }

  ScratchFile& file_;
  bool utf8_ = false;
};

// The segments read back, a chunk at a time, each part of one to the printer as what it is.
class SegmentReader {
 public:
  template <class Write>
  void feed(const std::uint8_t* bytes, std::size_t count, Write write) {
    while (count > 0) {
      if (left_ == 0) {
        head_[have_++] = *bytes++;
        --count;
        if (have_ == kSegmentHead) {
          have_ = 0;
          left_ = static_cast<std::size_t>(head_[1]) | static_cast<std::size_t>(head_[2]) << 8 |
                  static_cast<std::size_t>(head_[3]) << 16 |
                  static_cast<std::size_t>(head_[4]) << 24;
        }
        continue;
      }
      const std::size_t n = count < left_ ? count : left_;
      write(bytes, n, head_[0] == kUtf8Segment ? OutputKind::Utf8Data : OutputKind::Message);
      bytes += n;
      count -= n;
      left_ -= n;
    }
  }

 private:
  std::uint8_t head_[kSegmentHead] = {};
  std::size_t have_ = 0;
  std::size_t left_ = 0;  // payload bytes of the current segment still to come
};

// The heading straight to the printer.
class JobSink final : public TextSink {
 public:
  explicit JobSink(Printer& printer) : printer_(printer) {}
  void piece(std::string_view text) override {
    write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), OutputKind::Message);
  }
  void data(const std::uint8_t* bytes, std::size_t count) override { write(bytes, count, kind_); }
  void dataKind(OutputKind kind) override { kind_ = kind; }
  bool ok() const { return ok_; }

  void write(const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
    if (ok_) ok_ = printer_.write(bytes, count, kind);
  }

 private:
  Printer& printer_;
  bool ok_ = true;
  OutputKind kind_ = OutputKind::Data;
};

// A single-quoted word for /bin/sh.
std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// What the printer said, which comes in Shift-JIS as the screen takes it, for standard error.
std::string printerWords(const std::uint8_t* bytes, std::size_t length, Encoding encoding) {
  std::string words;
  if (length == 0) return words;
  std::string ignored;
  SjisOutputStream stream;
  struct Into final : ByteSink {
    std::string& text;
    explicit Into(std::string& t) : text(t) {}
    void put(const std::uint8_t* from, std::size_t count) override {
      text.append(reinterpret_cast<const char*>(from), count);
    }
  } into(words);
  if (stream.setUp(encoding, ignored)) {
    stream.write(bytes, length, OutputKind::Data, into);
    stream.endCharacter(into);
  }
  return words;
}

// Why the job did not go out, for standard error.
std::string failureText(const PrintResult& job, Encoding encoding) {
  const std::string said = printerWords(job.detail, job.detailLength, encoding);
  switch (job.failure) {
    case PrintFailure::TimedOut:
      return "the print command ran past its time limit and was ended";
    case PrintFailure::Cancelled:
    case PrintFailure::Interrupted:
      return "the print command was ended";
    default:
      break;
  }
  if (!said.empty()) return said;
  switch (job.failure) {
    case PrintFailure::NoPrinter:
      return "there is no printer (lp was not found)";
    case PrintFailure::NotOpened:
      return "the printer file cannot be opened";
    case PrintFailure::NotWritten:
      return "a write to the printer file failed";
    case PrintFailure::NotStarted:
      return "the print command could not be started";
    case PrintFailure::NotAllRead:
      return "the print command ended before it had read the whole list";
    case PrintFailure::ExitStatus:
      return "the print command exited with status " + std::to_string(job.number);
    case PrintFailure::Signal:
      return "the print command was ended by signal " + std::to_string(job.number);
    default:
      return "the list did not go out";
  }
}

class ListPrinter final : public HitPrinter {
 public:
  explicit ListPrinter(const PrinterContext& context)
      : c_(context), sink_(scratch_), list_(sink_, shiftJisText(), context.keywords) {}

  bool setUp(std::string& error) override { return scratch_.open(error); }

  void beginRun() override { list_.leaveRoomForHeading(); }

  void beginFile(const BatchFile& file) override {
    firstOfFile_ = true;
    name_.clear();
    // The name in Shift-JIS for the paper; a character Shift-JIS has no form for as the stand-in.
    if (!keywordToShiftJis(c_.encoding, file.name, name_)) {
      name_.clear();
      for (const char c : file.name) name_ += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    for (char& c : name_) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = static_cast<char>(kStandIn);
    }
  }

  void hit(const BatchFile& file, const BatchHit& hit) override {
    const RecordFields& record = hit.fields();
    const bool summary =
        file.periodical != nullptr ? file.periodical->showsSummary : record.hasSummary();
    const ListFile line{name_, file.periodical};
    list_.record(record, summary, firstOfFile_ && file.showName ? &line : nullptr);
    firstOfFile_ = false;
    anyUtf8_ = anyUtf8_ || hit.text().encoding() == IndexEncoding::Utf8;
    if (file.periodical != nullptr) seen_[file.periodical->code] = true;
    ++hits_;
  }

  bool endRun(std::string& error) override {
    if (hits_ == 0) return true;  // nothing matched: no job
    list_.end();
    if (!scratch_.rewind(error)) return false;

    const BatchPrint& print = *c_.print;
    PrinterSettings settings = print.printer;
    std::string partial;
    if (!print.pdf.empty()) {
      partial = print.pdf + ".part";
      settings = PrinterSettings{};
      settings.target = std::string("|") + kPapsCommand + "UTF-8 | ps2pdf - " + shellWord(partial);
    }
    if (!print.timeoutGiven) settings.timeoutSeconds = kListTimeoutSeconds;
    Printer printer;
    if (!printer.setUp(settings, c_.encoding, nullptr, error)) return false;
    const JobTitle title = listJobTitle(c_.keywords, hits_, headingText());
    printer.beginJob(title.bytes, title.length, title.kind);
    JobSink job(printer);
    writeHeading(job);
    SegmentReader segments;
    std::uint8_t chunk[16 * 1024];
    for (long n; job.ok() && (n = scratch_.read(chunk, sizeof chunk)) != 0;) {
      if (n < 0) {
        error = "cannot read the list back from its scratch file";
        (void)printer.endJob();
        if (!partial.empty()) removeFile(partial);
        return false;
      }
      segments.feed(chunk, static_cast<std::size_t>(n),
                    [&](const std::uint8_t* bytes, std::size_t count, OutputKind kind) {
                      job.write(bytes, count, kind);
                    });
    }
    const PrintResult result = printer.endJob();
    if (!result.ok()) {
      if (!partial.empty()) removeFile(partial);
      error = std::string(print.pdf.empty() ? "print" : print.pdf) + ": " +
              failureText(result, c_.encoding);
      return false;
    }
    if (!partial.empty() && !replaceFile(partial, print.pdf, error)) return false;
    // What the print system says of the job (lp's request id) goes where a script's user sees it.
    if (result.toldLength > 0)
      reportError(printerWords(result.told, result.toldLength, c_.encoding));
    return true;
  }

 private:
  // The keywords' form in the heading and the title: UTF-8 once a UTF-8 file had a hit (the form
  // a character Shift-JIS cannot hold shows as itself in).
  const IndexText& headingText() const { return anyUtf8_ ? utf8Text() : shiftJisText(); }

  void writeHeading(TextSink& sink) {
    std::string title;
    for (std::uint8_t code = 1; code < std::size(seen_); ++code) {
      if (!seen_[code]) continue;
      if (!title.empty()) title += msg::kListTitleJoin;
      title += periodicalTitle(periodical(code));
    }
    char date[kDateLength + 1];
    localDate(date);
    ReadingList heading(sink, headingText(), c_.keywords);
    heading.heading(ListHeading{title, hits_, false, std::string_view(date, kDateLength)});
  }

  PrinterContext c_;
  ScratchFile scratch_;
  ScratchSink sink_;
  ReadingList list_;
  std::string name_;
  bool firstOfFile_ = true;
  bool seen_[6] = {};
  bool anyUtf8_ = false;
  std::uint64_t hits_ = 0;
};

}  // namespace

std::unique_ptr<HitPrinter> makeListPrinter(const PrinterContext& context) {
  return std::make_unique<ListPrinter>(context);
}

}  // namespace mokuji
