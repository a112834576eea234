// The RIS format: a JOUR record a hit, UTF-8, every tag line "XX  - value" ending in CR LF and an
// empty line after each record's ER.
#include "batch/citation.hpp"
#include "batch/formats.hpp"

namespace mokuji {

namespace {

class RisPrinter final : public HitPrinter {
 public:
  explicit RisPrinter(const PrinterContext& context) : out_(context.out) {}

  bool setUp(std::string& error) override { return maker_.setUp(error); }
  bool wantsLineNumbers() const override { return true; }
  void beginFile(const BatchFile& file) override { maker_.beginFile(file); }

  void hit(const BatchFile&, const BatchHit& hit) override {
    const Citation& c = maker_.make(hit);
    tag("TY", "JOUR");
    tag("ID", c.key);
    tag("TI", c.title);
    for (std::size_t i = 0; i < c.authorCount; ++i) tag("AU", c.author(i));
    tag("JO", c.journal);
    tag("PY", c.year);
    tag("IS", c.issue);
    tag("SP", c.firstPage);
    tag("EP", c.lastPage);
    tag("N1", c.kind);
    tag("AB", c.summary);
    out_.raw("ER  - \r");
    out_.endLine();
    out_.raw("\r");
    out_.endLine();
  }

 private:
  // A tag with an empty value is left out, but for ER.
  void tag(std::string_view name, std::string_view value) {
    if (value.empty()) return;
    out_.raw(name);
    out_.raw("  - ");
    out_.raw(value);
    out_.raw("\r");
    out_.endLine();
  }

  TextOutput& out_;
  CitationMaker maker_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeRisPrinter(const PrinterContext& context) {
  return std::make_unique<RisPrinter>(context);
}

}  // namespace mokuji
