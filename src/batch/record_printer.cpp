// The record format: each hit laid out as the printer gets it, with LF line ends; when names are
// shown, a line above each file's first record names the file and its periodical.
#include "batch/formats.hpp"
#include "present/record_layout.hpp"

namespace mokuji {

namespace {

// The printed layout on standard output: line ends LF, not the printer's CR LF.
class RecordOutput final : public TextSink {
 public:
  RecordOutput(TextOutput& out, OutputKind kind) : out_(out), kind_(kind) {}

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
  void data(const std::uint8_t* bytes, std::size_t count) override {
    out_.data(bytes, count, kind_);
  }

 private:
  void write(std::string_view text) {
    if (!text.empty()) out_.text(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  TextOutput& out_;
  OutputKind kind_;
};

class RecordPrinter final : public HitPrinter {
 public:
  explicit RecordPrinter(const PrinterContext& context) : c_(context) {}

  bool filesStandAlone() const override { return true; }

  void beginFile(const BatchFile&) override { firstOfFile_ = true; }

  void hit(const BatchFile& file, const BatchHit& hit) override {
    if (firstOfFile_ && file.showName) writeFileLine(file);
    firstOfFile_ = false;
    const RecordFields& record = hit.fields();
    // A name that gives no periodical: the summary is shown when the record has one.
    const bool summary =
        file.periodical != nullptr ? file.periodical->showsSummary : record.hasSummary();
    RecordOutput sink(c_.out, hit.kind());
    writePrintedRecord(sink, hit.text(), c_.keywords, summary, record);
    c_.out.endCharacter();
    c_.out.lineBoundary();
  }

 private:
  void writeFileLine(const BatchFile& file) {
    TextOutput& out = c_.out;
    text(msg::kLabelFile);
    out.raw(file.shownName);
    if (file.periodical != nullptr) {
      text(msg::kFilePeriodicalGap);
      text(periodicalTitle(*file.periodical));
    }
    out.endLine();
  }
  void text(std::string_view shiftJis) {
    c_.out.text(reinterpret_cast<const std::uint8_t*>(shiftJis.data()), shiftJis.size());
  }

  PrinterContext c_;
  bool firstOfFile_ = true;
};

}  // namespace

std::unique_ptr<HitPrinter> makeRecordPrinter(const PrinterContext& context) {
  return std::make_unique<RecordPrinter>(context);
}

}  // namespace mokuji
