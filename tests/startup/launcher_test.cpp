// The command line made from the option table: what each command line asks for, its usage
// errors word for word, and a --help that fits an 80-column terminal and names every mode.
#include "startup/launcher.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "startup/option_table.hpp"

namespace mokuji {
namespace {

using Action = LaunchRequest::Action;

LaunchRequest parse(std::vector<std::string> args) {
  args.insert(args.begin(), "mokuji");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()), argv.data());
}

// The whole request as one line, so a case compares every field and a failure shows them all.
std::string describe(const LaunchRequest& r) {
  auto encoding = [](const std::optional<Encoding>& e) {
    return e ? std::to_string(static_cast<int>(*e)) : std::string("-");
  };
  const PosixOptions& o = r.options;
  std::string s = "action " + std::to_string(static_cast<int>(r.action)) + " tail [" +
                  r.commandTail + "] encoding " + encoding(o.encoding) + " colour " +
                  std::to_string(static_cast<int>(o.colour));
  if (!o.printer.target.empty()) s += " printer [" + o.printer.target + "]";
  s += " printer-encoding " + encoding(o.printer.encoding) + " line-ends " +
       std::to_string(static_cast<int>(o.printer.lineEnds)) + " timeout " +
       std::to_string(o.printer.timeoutSeconds);
  const BatchRequest& b = r.batch;
  s += " keywords";
  for (const BatchKeyword& k : b.keywords) {
    s += std::string(k.mode == MatchMode::Folded ? " fold[" : " exact[") + k.text + "]";
    if (k.field != kAnyField) s += " field " + std::to_string(k.field);
    if (k.negated) s += " not";
    if (!k.option.empty()) s += " by " + std::string(k.option);
  }
  s += " syntax " + std::to_string(static_cast<int>(r.keywordSyntax)) + " batch-syntax " +
       std::to_string(static_cast<int>(b.syntax));
  s += " files";
  for (const std::string& f : b.files) s += " [" + f + "]";
  s += " format " + std::string(b.format) + " count " + std::to_string(b.countOnly) + " names " +
       (b.withFileName ? std::to_string(*b.withFileName) : std::string("-")) + " batch-encoding " +
       encoding(b.encoding) + " batch-colour " + std::to_string(static_cast<int>(b.colour));
  return s;
}

// The description of a request with the changes a case asks for.
std::string expected(void (*change)(LaunchRequest&)) {
  LaunchRequest r;
  change(r);
  return describe(r);
}

TEST(CommandLine, WhatEachLineAsksFor) {
  const struct {
    std::vector<std::string> args;
    void (*change)(LaunchRequest&);
  } cases[] = {
      {{}, [](LaunchRequest&) {}},
      {{"MK.TXT", "/n", "--help"}, [](LaunchRequest& r) { r.commandTail = "MK.TXT /n --help"; }},
      // "--" ends the options, and so does "-" or any word not starting with '-'.
      {{"--", "-e", "x"}, [](LaunchRequest& r) { r.commandTail = "-e x"; }},
      {{"-", "--color=never"}, [](LaunchRequest& r) { r.commandTail = "- --color=never"; }},
      {{"--encoding=sjis", "--color=never", "--printer=|lp -d x", "--printer-encoding=EUC-JP",
        "--printer-line-ends=crlf", "--printer-timeout=86400", "ZV.TXT", "/c"},
       [](LaunchRequest& r) {
         r.options.encoding = Encoding::ShiftJis;
         r.options.colour = ColourChoice::Never;
         r.options.printer.target = "|lp -d x";
         r.options.printer.encoding = Encoding::EucJp;
         r.options.printer.lineEnds = PrinterLineEnds::CrLf;
         r.options.printer.timeoutSeconds = 86400;
         r.commandTail = "ZV.TXT /c";
       }},
      // A later value wins; "auto" takes the choice back to the locale.
      {{"--encoding=utf8", "--encoding=auto", "--printer-timeout=00007", "--printer-timeout=1"},
       [](LaunchRequest& r) { r.options.printer.timeoutSeconds = 1; }},
      // -e takes the next word whatever it is, --fold and --exact the rest of their word.
      {{"-e", "--", "--exact=", "--fold=a=b", "-H", "--format=json", "-c", "-", "b"},
       [](LaunchRequest& r) {
         r.batch.keywords = {
             {"--", MatchMode::Folded}, {"", MatchMode::Exact}, {"a=b", MatchMode::Folded}};
         r.batch.files = {"-", "b"};
         r.batch.format = "json";
         r.batch.countOnly = true;
         r.batch.withFileName = true;
         r.action = Action::Batch;
       }},
      // The batch search takes the terminal's encoding and colour; the words after "--" are files.
      {{"--color=always", "--encoding=euc-jp", "-H", "--no-filename", "--exact=k", "--", "-e"},
       [](LaunchRequest& r) {
         r.options.encoding = r.batch.encoding = Encoding::EucJp;
         r.options.colour = r.batch.colour = ColourChoice::Always;
         r.batch.withFileName = false;
         r.batch.keywords = {{"k", MatchMode::Exact}};
         r.batch.files = {"-e"};
         r.action = Action::Batch;
       }},
      // The long options of one field and --not are keywords; --literal-keywords is both front
      // ends' and reaches the batch search.
      {{"--author=林|佐藤", "--title=t", "--subtitle=s", "--kind=k", "--summary=m", "--year=1985-",
        "--page=-9", "--not=筆者:x", "f"},
       [](LaunchRequest& r) {
         const auto formed = [](const char* text, std::size_t field, const char* option) {
           BatchKeyword k{text, MatchMode::Folded};
           k.field = field;
           k.option = option;
           return k;
         };
         BatchKeyword no{"筆者:x", MatchMode::Folded};
         no.negated = true;
         no.option = "--not=";
         r.batch.keywords = {
             formed("林|佐藤", kAuthorField, "--author="), formed("t", kTitleField, "--title="),
             formed("s", kSubtitleField, "--subtitle="),   formed("k", kKindField, "--kind="),
             formed("m", kSummaryField, "--summary="),     formed("1985-", kYearField, "--year="),
             formed("-9", kFirstPageField, "--page="),     no};
         r.batch.files = {"f"};
         r.action = Action::Batch;
       }},
      {{"--literal-keywords", "-e", "!x", "f"},
       [](LaunchRequest& r) {
         r.keywordSyntax = r.batch.syntax = KeywordSyntax::Literal;
         r.batch.keywords = {{"!x", MatchMode::Folded}};
         r.batch.files = {"f"};
         r.action = Action::Batch;
       }},
      {{"--literal-keywords", "MK.TXT"},
       [](LaunchRequest& r) {
         r.keywordSyntax = KeywordSyntax::Literal;
         r.commandTail = "MK.TXT";
       }},
      // --help and --version end the parse at once, whatever follows.
      {{"--color=never", "--help", "--frobnicate"},
       [](LaunchRequest& r) {
         r.options.colour = ColourChoice::Never;
         r.action = Action::Help;
       }},
      {{"-c", "-h"},
       [](LaunchRequest& r) {
         r.batch.countOnly = true;
         r.action = Action::Help;
       }},
      {{"--version", "-e"}, [](LaunchRequest& r) { r.action = Action::Version; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(describe(parse(c.args)), expected(c.change));
  }
}

TEST(CommandLine, UsageErrorsWordForWord) {
  const char* const listWithFormat =
      "--print and --print-to make a reading list; --format and -c are for standard output";
  const char* const printerInBatch =
      "a batch search writes to standard output; it takes the --printer options only with "
      "--print";
  const char* const batchWithoutKeyword =
      "--count, --format, --print and the other batch options need a keyword (-e KEYWORD)";
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x", "MK.TXT"}, "unknown option '-x'"},
      // A flag takes no value, and a short name no joined one.
      {{"--count=1", "-e", "k", "f"}, "unknown option '--count=1'"},
      {{"--help=x"}, "unknown option '--help=x'"},
      {{"-ek", "f"}, "unknown option '-ek'"},
      {{"-e=k", "f"}, "unknown option '-e=k'"},
      // A missing keyword is told where it goes; an empty one is the batch search's to refuse.
      {{"-e"}, "-e takes a keyword as the next word"},
      {{"--fold", "f"}, "--fold takes a keyword after '='"},
      {{"--exact"}, "--exact takes a keyword after '='"},
      // Any other missing value is a bad one.
      {{"--format", "-e", "k", "f"}, "--format takes line, record, json, csv, tsv, bibtex or ris"},
      {{"--format=xml", "-e", "k", "f"},
       "--format takes line, record, json, csv, tsv, bibtex or ris"},
      {{"--encoding=latin1"}, "--encoding takes auto, utf-8, shift_jis or euc-jp"},
      {{"--encoding"}, "--encoding takes auto, utf-8, shift_jis or euc-jp"},
      {{"--printer-encoding=auto"}, "--printer-encoding takes utf-8, shift_jis or euc-jp"},
      {{"--color=yes"}, "--color takes auto, always or never"},
      {{"--printer"}, "--printer takes a file or device, or |COMMAND"},
      {{"--printer=|"}, "--printer takes a file or device, or |COMMAND"},
      {{"--printer="}, "--printer takes a file or device, or |COMMAND"},
      {{"--printer-line-ends=cr"}, "--printer-line-ends takes crlf or lf"},
      {{"--printer-timeout=86401"},
       "--printer-timeout takes a whole number of seconds from 1 to 86400"},
      {{"--printer-timeout=0"},
       "--printer-timeout takes a whole number of seconds from 1 to 86400"},
      {{"--printer-timeout=+5"},
       "--printer-timeout takes a whole number of seconds from 1 to 86400"},
      // The first error wins.
      {{"--color=x", "--format=y"}, "--color takes auto, always or never"},
      // Options of the other front end.
      {{"-e", "k", "--printer=p", "f"}, printerInBatch},
      {{"--printer-timeout=5", "--exact=k", "f"}, printerInBatch},
      {{"-c", "MK.TXT"}, batchWithoutKeyword},
      // The byte order mark is the table formats'; a reading list has no format.
      {{"--bom", "-e", "k", "f"}, "--bom is for --format=csv and --format=tsv"},
      {{"--bom", "--format=json", "-e", "k", "f"}, "--bom is for --format=csv and --format=tsv"},
      {{"--bom", "--format=csv", "-c", "-e", "k", "f"},
       "--bom is for --format=csv and --format=tsv"},
      {{"--print", "--format=line", "-e", "k", "f"}, listWithFormat},
      {{"--print-to=a.pdf", "-c", "-e", "k", "f"}, listWithFormat},
      {{"--print", "--print-to=a.pdf", "-e", "k", "f"},
       "--print and --print-to are one or the other"},
      {{"--print-to=a.pdf", "--printer=|cat", "-e", "k", "f"}, printerInBatch},
      {{"--print-to=", "-e", "k", "f"}, "--print-to takes a file name"},
      {{"--print-to=.", "-e", "k", "f"}, "--print-to=. is a folder; give the name of the PDF file"},
      {{"--print"}, batchWithoutKeyword},
      // A command without its '|', a folder: mistakes of the printer's spelling, in both front
      // ends.
      {{"--printer=paps | lp", "MK.TXT"},
       "--printer='paps | lp' would append to a file of that name; to run a command, write "
       "--printer='|paps | lp'"},
      {{"--print", "--printer=lp -d a|b", "-e", "k", "f"},
       "--printer='lp -d a|b' would append to a file of that name; to run a command, write "
       "--printer='|lp -d a|b'"},
      {{"--printer=.", "MK.TXT"},
       "--printer=. is a folder; give a file or device, or write --printer='|COMMAND' to run a "
       "command"},
      {{"--print", "--printer=/", "-e", "k", "f"},
       "--printer=/ is a folder; give a file or device, or write --printer='|COMMAND' to run a "
       "command"},
      {{"--no-filename"}, batchWithoutKeyword},
      {{"--format=line", "--", "-e", "k"}, batchWithoutKeyword},
      {{"-e", "k"}, "a batch search needs at least one FILE ('-' for standard input)"},
      // The long options name a field or a NOT: the literal syntax has neither.
      {{"--literal-keywords", "-e", "k", "--year=1990", "f"},
       "--year names a field or a NOT, which --literal-keywords turns off"},
      {{"--not=k", "--literal-keywords", "-e", "j", "f"},
       "--not names a field or a NOT, which --literal-keywords turns off"},
      {{"--author"}, "--author takes a keyword after '='"},
      {{"-e", "k", "--"}, "a batch search needs at least one FILE ('-' for standard input)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const LaunchRequest r = parse(c.args);
    EXPECT_EQ(r.action, Action::UsageError);
    EXPECT_EQ(r.error, c.error);
  }
}

// The display columns of a line of UTF-8 text: East Asian wide and full-width characters take
// two, a tab moves to the next multiple of 8, every other character one.
std::size_t displayColumns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    }
    i += length;
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
                      (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
                      (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                      (code >= 0x20000 && code <= 0x3FFFD);
    columns = code == '\t' ? (columns / 8 + 1) * 8 : columns + (wide ? 2 : 1);
  }
  return columns;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Every row of the table acts when its option is given.
TEST(CommandLine, EveryOptionHasItsHandler) {
  for (const OptionRow& row : optionTable()) {
    EXPECT_NE(row.apply, nullptr) << row.shortName << row.longName;
  }
}

TEST(Help, EveryLineFitsEightyColumns) {
  // The measure itself: full-width and kana two columns, half-width kana one, tabs to 8.
  EXPECT_EQ(displayColumns("ア,ｱ Ａ"), 7u);
  EXPECT_EQ(displayColumns("ab\tc"), 9u);
  EXPECT_EQ(displayColumns("\t\t"), 16u);

  for (std::string_view line : lines(helpText())) {
    EXPECT_LE(displayColumns(line), 80u) << line;
    EXPECT_EQ(line.find('{'), std::string_view::npos) << "a limit left unformatted: " << line;
  }
}

TEST(Help, TheUsageNamesEveryMode) {
  const std::string_view help = helpText();
  ASSERT_EQ(help.rfind("Usage: ", 0), 0u);
  const std::string_view usage = help.substr(0, help.find("\n\n"));
  for (const char* part : {"[FILE [/N | /C]]", "-e KEYWORD", "--exact=KEYWORD", "--format=", " -c",
                           "FILE...", "--help", "--version"}) {
    EXPECT_NE(usage.find(part), std::string_view::npos) << part << " in\n" << usage;
  }
}

}  // namespace
}  // namespace mokuji
