// The BibTeX format: an @article entry a hit, UTF-8. Every author is braced, so that no reader
// takes a part of a Japanese name for a given name; LaTeX's special characters are escaped so
// that a reader that decodes LaTeX gets the text back (a brace without its partner in the field
// as \textbraceleft{} or \textbraceright{}, which keep BibTeX's own count of braces whole).
#include <vector>

#include "batch/citation.hpp"
#include "batch/formats.hpp"

namespace mokuji {

namespace {

class BibtexPrinter final : public HitPrinter {
 public:
  explicit BibtexPrinter(const PrinterContext& context) : out_(context.out) {}

  bool setUp(std::string& error) override { return maker_.setUp(error); }
  bool wantsLineNumbers() const override { return true; }
  void beginFile(const BatchFile& file) override { maker_.beginFile(file); }

  void hit(const BatchFile&, const BatchHit& hit) override {
    const Citation& c = maker_.make(hit);
    if (!first_) out_.endLine();  // an empty line between entries
    first_ = false;
    out_.raw("@article{");
    out_.raw(c.key);
    out_.raw(",");
    out_.endLine();
    if (c.authorCount > 0) {
      out_.raw("  author = {");
      for (std::size_t i = 0; i < c.authorCount; ++i) {
        if (i > 0) out_.raw(" and ");
        out_.raw("{");
        escaped(c.author(i));
        out_.raw("}");
      }
      out_.raw("},");
      out_.endLine();
    }
    field("title", c.title);
    field("journal", c.journal);
    field("year", c.year);
    field("number", c.issue);
    if (!c.firstPage.empty()) {
      out_.raw("  pages = {");
      escaped(c.firstPage);
      if (!c.lastPage.empty()) {
        out_.raw("--");
        escaped(c.lastPage);
      }
      out_.raw("},");
      out_.endLine();
    }
    field("note", c.kind);
    field("abstract", c.summary);
    out_.raw("}");
    out_.endLine();
  }

 private:
  void field(std::string_view name, std::string_view value) {
    if (value.empty()) return;
    out_.raw("  ");
    out_.raw(name);
    out_.raw(" = {");
    escaped(value);
    out_.raw("},");
    out_.endLine();
  }

  // Which braces of the text pair up: those are escaped as \{ and \}, which BibTeX counts as a
  // pair like any other; the others by name.
  void findPairs(std::string_view text) {
    paired_.assign(text.size(), false);
    open_.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') {
        open_.push_back(i);
      } else if (text[i] == '}' && !open_.empty()) {
        paired_[open_.back()] = true;
        paired_[i] = true;
        open_.pop_back();
      }
    }
  }

  void escaped(std::string_view text) {
    findPairs(text);
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::string_view escape;
      switch (text[i]) {
        case '\\':
          escape = "\\textbackslash{}";
          break;
        case '{':
          escape = paired_[i] ? "\\{" : "\\textbraceleft{}";
          break;
        case '}':
          escape = paired_[i] ? "\\}" : "\\textbraceright{}";
          break;
        case '$':
          escape = "\\$";
          break;
        case '&':
          escape = "\\&";
          break;
        case '#':
          escape = "\\#";
          break;
        case '_':
          escape = "\\_";
          break;
        case '%':
          escape = "\\%";
          break;
        case '~':
          escape = "\\textasciitilde{}";
          break;
        case '^':
          escape = "\\textasciicircum{}";
          break;
        default:
          continue;
      }
      out_.raw(text.substr(from, i - from));
      out_.raw(escape);
      from = i + 1;
    }
    out_.raw(text.substr(from));
  }

  TextOutput& out_;
  CitationMaker maker_;
  bool first_ = true;
  std::vector<bool> paired_;
  std::vector<std::size_t> open_;
};

}  // namespace

std::unique_ptr<HitPrinter> makeBibtexPrinter(const PrinterContext& context) {
  return std::make_unique<BibtexPrinter>(context);
}

}  // namespace mokuji
