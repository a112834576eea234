// The line format: each hit's line as it stands in the file, "FILE:" before it when names are
// shown, its matches in reverse video under --color.
#include "batch/formats.hpp"
#include "search/query_marks.hpp"

namespace mokuji {

namespace {

class LinePrinter final : public HitPrinter {
 public:
  explicit LinePrinter(const PrinterContext& context) : c_(context) {}

  bool filesStandAlone() const override { return true; }

  void hit(const BatchFile& file, const BatchHit& hit) override {
    TextOutput& out = c_.out;
    if (file.showName) {
      out.raw(file.shownName);
      out.raw(":");
    }
    if (c_.colour && c_.marker != nullptr) {
      writeMarked(hit.fields(), hit.kind());
    } else {
      const RecordView line = recordLine(hit.bytes(), hit.lineEnd());
      out.data(line.bytes, line.length, hit.kind());
    }
    out.endLine();
  }

 private:
  // The line with its matches in reverse video. The marks cover whole characters, so every piece
  // of data between them starts and ends at a character boundary; the escape bytes are the
  // program's own and never pass the stand-in rule.
  void writeMarked(const RecordFields& record, OutputKind kind) {
    TextOutput& out = c_.out;
    markRecord(*c_.marker, record, marks_);
    const std::size_t end = record.lineEnd;
    std::size_t at = record.lineBegin;
    for (MatchMarks::Run run = marks_.nextRun(at, end); run.begin < run.end;
         run = marks_.nextRun(at, end)) {
      out.data(record.bytes + at, run.begin - at, kind);
      out.raw("\x1b[7m");
      out.data(record.bytes + run.begin, run.end - run.begin, kind);
      out.raw("\x1b[27m");
      at = run.end;
    }
    out.data(record.bytes + at, end - at, kind);
  }

  PrinterContext c_;
  MatchMarks marks_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeLinePrinter(const PrinterContext& context) {
  return std::make_unique<LinePrinter>(context);
}

}  // namespace mokuji
