// The command line: the parser and --help, both made from the rows of option_table.cpp.
#include "startup/launcher.hpp"

#include <algorithm>
#include <string_view>

#include "platform/paths.hpp"
#include "present/browse_keys.hpp"
#include "startup/option_table.hpp"

namespace mokuji {

namespace {

// Every line of --help fits this many display columns; an option's help text starts at
// kHelpTextColumn, its names before it (on a line of their own when they leave no gap of two).
constexpr std::size_t kHelpWidth = 80;
// The hand-written texts below are aligned to this column with typed spaces, so a new value means
// realigning them too.
constexpr std::size_t kHelpTextColumn = 27;

// The display columns of UTF-8 text: the help is ASCII but for its Japanese examples, each of
// whose characters takes two columns.
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++columns;
    } else if (b >= 0xC0) {
      // A character's first byte; the bytes after it take no column. Half-width katakana
      // (U+FF61 to U+FF9F: EF BD A1 to EF BE 9F) take one.
      const auto next = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      const auto last = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
      // For example ｱ (EF BD B1) takes one column, while ： (EF BC 9A) and 年 (E5 B9 B4) take two. A
      // character cut off by the end of the text leaves next and last 0 and counts as two.
      const bool halfWidth = b == 0xEF && ((next == 0xBD && last >= 0xA1) || next == 0xBE);
      columns += halfWidth ? 1 : 2;
    }
  }
  return columns;
}

// One way to write an option and its paragraph, the paragraph wrapped at word boundaries.
void appendOptionHelp(std::string& out, const std::string& names, std::string_view paragraph) {
  out += "  " + names;
  // The names are counted in bytes, which equals their columns only while they are ASCII. Names of
  // 23 bytes reach column 25 and keep the gap of two; with 24 the paragraph starts on the next
  // line.
  std::size_t column = 2 + names.size();
  if (column + 2 > kHelpTextColumn) {
    out += '\n';
    column = 0;
  }
  // Done before the wrapping, so that the widths measured are those of the text printed.
  const std::string text = withLimits(paragraph);
  for (std::size_t i = 0; i < text.size();) {
    // After the last word find gives npos, which min turns into the text's size; i then passes the
    // size and the loop ends.
    const std::size_t end = std::min(text.find(' ', i), text.size());
    const std::size_t length = end - i;
    const std::size_t width = columnsOf(std::string_view(text).substr(i, length));
    // The 1 is the space before the word: at column 70 a word of 9 columns still fits, one of 10
    // moves down. The first test keeps a line's first word where it is, however wide, since a
    // break there would only leave an empty line.
    if (column > kHelpTextColumn && column + 1 + width > kHelpWidth) {
      out += '\n';
      column = 0;
    }
    // A line's first word: the padding fills what the names left, or the whole margin after a
    // break. Once a word stands there the column is past kHelpTextColumn, so later words take the
    // other branch.
    if (column <= kHelpTextColumn) {
      out.append(kHelpTextColumn - column, ' ');
      column = kHelpTextColumn;
    } else {
      out += ' ';
      ++column;
    }
    out.append(text, i, length);
    column += width;
    i = end + 1;
  }
  out += '\n';
}

// The help rows of the options: those of the batch search, or all the others.
void appendOptions(std::string& out, bool batch) {
  for (const OptionRow& row : optionTable()) {
    // Rows of the dialogue and rows for both front ends fall together in the second list.
    if ((row.frontEnd == FrontEnd::Batch) != batch) continue;
    const std::string value = shownValue(row);
    std::string names;
    // Shows the value as parseCommandLine takes it: the next word after a short name, behind '='
    // after a long one.
    if (!row.shortName.empty()) {
      names += row.shortName;
      if (row.takesValue()) names += " " + value;
    }
    if (!row.longName.empty()) {
      if (!names.empty()) names += ", ";
      names += row.longName;
      if (row.takesValue()) names += "=" + value;
    }
    appendOptionHelp(out, names, row.help);
    // A row may describe a second value, which gets an entry and paragraph of its own, under the
    // long name where there is one.
    if (!row.otherValue.empty()) {
      const std::string other = row.longName.empty()
                                    ? std::string(row.shortName) + " " + std::string(row.otherValue)
                                    : std::string(row.longName) + "=" + std::string(row.otherValue);
      appendOptionHelp(out, other, row.otherHelp);
    }
  }
}

// This and the texts below are printed as they stand: nothing wraps them, so their lines must be
// kept within kHelpWidth by hand. It ends with the heading of the batch options, which buildHelp
// appends right after it.
constexpr std::string_view kHelpHead =
    R"(Usage: mokuji [OPTIONS] [--] [FILE [/N | /C]]
       mokuji [OPTIONS] [--format=FORMAT | -c | --print | --print-to=FILE.pdf]
              -e KEYWORD [-e KEYWORD]... [--exact=KEYWORD]... [--] FILE...
       mokuji --help
       mokuji --version

Searches the article index of a periodical: an index file of Shift-JIS or UTF-8
lines (CR LF, CR or LF line ends; a UTF-8 CSV export opens as it is), one
article a line, comma-separated fields. FILE must end in ZV.TXT, MK.TXT, PW.TXT,
DG.TXT or OM.TXT (any case), which names the periodical, unless --periodical
names it; a name ends at its first space. Without FILE, "MK.TXT /n" is used.
/N folds every keyword (width, hiragana and katakana, letter case and
long-vowel signs do not count); /C matches every keyword exactly; without a
switch the program asks for each keyword.

With a keyword option the program is a batch search for scripts: every FILE
(any name; '-' is standard input) is searched in one pass for records that
match all keywords, and each hit is written to standard output as it is found,
with no limit on their number. Keys are not read and the terminal is left
alone. A binary file (a NUL byte, or UTF-16) is refused and the others searched.

Batch search:
)";

// Numbers here, such as the dialogue's 20 bytes, are plain text: withLimits is applied only to the
// option paragraphs, so a changed limit must be changed here by hand.
constexpr std::string_view kHelpBatchEnd =
    R"(  Exit status: 0 when a record matched, 1 when none did, 2 on an error.
  Examples:
    mokuji --format=json -e cpu *.TXT | jq -r .title     (a script)
    mokuji --format=csv -e cpu *.TXT > hits.csv          (a spreadsheet)
    mokuji --format=ris -e cpu ZV.TXT > cpu.ris          (Zotero: File, Import)
    mokuji --format=bibtex -e cpu ZV.TXT > cpu.bib       (BibTeX, JabRef)
    mokuji --print -e cpu ZV.TXT                         (every hit as one job)
    mokuji --print-to=cpu.pdf -e cpu ZV.TXT              (the same as a PDF)

Keywords, at the dialogue's prompt and of -e, --fold and --exact:
  TEXT                     TEXT anywhere in the record
  FIELD:TEXT               TEXT inside one field (the colon : or ：); FIELD is
                           年 year, 号 issue, 題 title, 副題 subtitle,
                           種類 kind, 頁 page, 頁数 pages, 筆者 author or
                           概要 summary, in either width and case: 筆者:林,
                           ＡＵＴＨＯＲ：林
  年:1985-1990             in 年, 頁 and 頁数 a number or range matches the
                           field's number (digits of either width and nothing
                           else): 年:1987, 年:1990-, 頁:-10,
                           年:１９８５～１９９０
  !KEYWORD                 a NOT (also ！): no hit matches KEYWORD; not as the
                           first keyword of a search: !種類:連載
  A|B                      either (also ｜): MIDI|ミディ, 筆者:林|佐藤
                           A keyword with an empty part (題:, !, a||b) is
                           refused; --literal-keywords reads every keyword as
                           text. The dialogue's 20 bytes count all of it, the
                           batch's only the text.

Options:
)";

constexpr std::string_view kHelpKeysHead = R"(
Keys:
  keyword and file name    type the text, Backspace to correct, Enter to end;
                           Ctrl-D on an empty file name ends the program
  questions                y or Enter / n as offered; the mode question takes
                           full-width y and n
)";

// Has no label because it continues the record screen's entry, straight after the lines made from
// browseKeys().
constexpr std::string_view kHelpRecordKeysTail =
    R"(                           on a terminal line 1 shows the hit's place, e.g. 3/29
                           and a record taller than the screen comes in parts
)";

// Carries the label of the hit list itself, which is why the keys of listKeys() are then added
// with an empty one.
constexpr std::string_view kHelpListKeysHead =
    R"(  hit list                 on a terminal: l on the record screen or at the
                           question whether to add a keyword; one hit a row
)";

constexpr std::string_view kHelpKeysTail =
    R"(  while printing           after two seconds any key cancels the print command
)";

// These exit statuses are the dialogue's; the batch search's own stand in kHelpBatchEnd, where 1
// has another meaning.
constexpr std::string_view kHelpTail = R"(
A failed print says why on the bottom line (the print command's first line of
error output, its exit status, the time limit, a scheduler that is not running,
or no lp). All hits of a search print as one job, a reading list with a heading
and numbered pages: the key a on the record screen, or the batch search's
--print and --print-to.

Standard input may be a pipe: its bytes are the keys, a line feed is Enter.

Exit status: 78 when the user declines a new search, 3 when standard input ends,
2 for a usage error, 1 when the terminal cannot be set up.
)";

// A screen's keys, from its table: each line's words three spaces apart.
void appendScreenKeys(std::string& out, std::string_view label, std::span<const BrowseKey> keys) {
  std::size_t line = 0;
  std::string text;
  bool first = true;
  auto endLine = [&] {
    // With no text yet, nothing is written and the label is kept. This covers a table whose first
    // helpLine is not 0.
    if (text.empty()) return;
    const std::string_view lead = first ? label : "";
    first = false;
    out += lead;
    // The label must not be longer than kHelpTextColumn, as the subtraction is unsigned and would
    // wrap. "  record screen" has 15 bytes and gets 12 spaces.
    out.append(kHelpTextColumn - lead.size(), ' ');
    out += text + "\n";
    text.clear();
  };
  for (const BrowseKey& key : keys) {
    if (key.help.empty()) continue;
    if (key.helpLine != line) {
      endLine();
      line = key.helpLine;
    }
    if (!text.empty()) text += "   ";
    text += key.help;
  }
  // The last line has no following key to end it.
  endLine();
}

// The order matters: several pieces end in a heading or an entry that the next one continues.
std::string buildHelp() {
  std::string text(kHelpHead);
  appendOptions(text, true);
  text += kHelpBatchEnd;
  appendOptions(text, false);
  text += kHelpKeysHead;
  appendScreenKeys(text, "  record screen", browseKeys());
  text += kHelpRecordKeysTail;
  text += kHelpListKeysHead;
  appendScreenKeys(text, "", listKeys());
  text += kHelpKeysTail;
  text += kHelpTail;
  return text;
}

}  // namespace

// Works in stages: the options up to the first other word, the checks that need all of them, then
// the remaining words as files of a batch search or as the dialogue's parameter text. A keyword
// option decides for the batch. The first mistake found is the one reported.
LaunchRequest parseCommandLine(int argc, const char* const* argv) {
  LaunchRequest request;
  auto fail = [&request](std::string message) {
    request.action = LaunchRequest::Action::UsageError;
    request.error = std::move(message);
    return request;
  };

  // Options of one front end given for the other are refused once it is known which one runs.
  bool batchOption = false;
  bool dialogueOption = false;
  // Set by the option's name, so that --format counts as given whatever its value.
  bool formatOption = false;

  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The words after it are never options, so a file name may begin with '-'.
    if (word == "--") {
      ++i;
      break;
    }
    // A lone "-" ends the options too, so it can stand for standard input among the files. Options
    // are not looked for after this word: a later one is taken as a file or parameter.
    if (word.size() < 2 || word[0] != '-') break;  // the parameter text begins
    const OptionRow* row = findOption(word);
    if (row == nullptr) return fail("unknown option '" + std::string(word) + "'");

    const bool isShort = word == row->shortName;
    const std::string_view spelling = isShort ? row->shortName : row->longName;
    std::string_view value;
    if (row->takesValue()) {
      const std::size_t equals = word.find('=');
      // A short option takes the next word whatever it looks like: "-e --count" searches for the
      // text --count. A long one needs its '=' in the same word.
      const bool missing = isShort ? i + 1 >= argc : equals == std::string_view::npos;
      // Where an empty value is allowed, apply could not tell it from a missing one, so the
      // missing one is refused here. For the other rows a missing value goes to apply as an empty
      // one.
      if (missing && row->valueMayBeEmpty) {
        return fail(std::string(spelling) + " takes " + takesText(*row) +
                    (isShort ? " as the next word" : " after '='"));
      }
      if (!missing) value = isShort ? std::string_view(argv[++i]) : word.substr(equals + 1);
    }
    if (!row->apply(request, value)) {
      return fail(std::string(spelling) + " takes " + takesText(*row));
    }
    // Returns at once, so words after --help or --version are not looked at, while a mistake
    // before them has already been refused.
    if (request.action != LaunchRequest::Action::Run) return request;  // --help, --version
    batchOption = batchOption || row->frontEnd == FrontEnd::Batch;
    dialogueOption = dialogueOption || row->frontEnd == FrontEnd::Dialogue;
    formatOption = formatOption || row->longName == "--format";
    request.batch.print.timeoutGiven =
        request.batch.print.timeoutGiven || row->longName == "--printer-timeout";
  }

  // A command without its '|' would silently become a file of that name, and a folder can take
  // no printout: both are mistakes of the option's spelling.
  const std::string& target = request.options.printer.target;
  // Stands before the choice of front end, so it holds for both. "|lp" passes, "lp |cat" is
  // refused, and a plain name passes unless it is a folder.
  if (!target.empty() && target[0] != '|') {
    if (target.find('|') != std::string::npos) {
      return fail("--printer='" + target +
                  "' would append to a file of that name; to run a command, write "
                  "--printer='|" +
                  target + "'");
    }
    if (isDirectory(target)) {
      return fail("--printer=" + target +
                  " is a folder; give a file or device, or write --printer='|COMMAND' to run "
                  "a command");
    }
  }

  if (!request.batch.keywords.empty()) {
    BatchPrint& print = request.batch.print;
    if (print.toPrinter && !print.pdf.empty()) {
      return fail("--print and --print-to are one or the other");
    }
    if (print.wanted() && (formatOption || request.batch.countOnly)) {
      return fail(
          "--print and --print-to make a reading list; --format and -c are for "
          "standard output");
    }
    if (!print.pdf.empty() && isDirectory(print.pdf)) {
      return fail("--print-to=" + print.pdf + " is a folder; give the name of the PDF file");
    }
    // Refused with --print-to as well, since a PDF does not go through the printer.
    if (dialogueOption && !print.toPrinter) {
      return fail(
          "a batch search writes to standard output; it takes the --printer options only with "
          "--print");
    }
    // Copied once the options are all read, so their order on the command line does not matter.
    print.printer = request.options.printer;
    if (request.batch.byteOrderMark) {
      const BatchFormat* format = findBatchFormat(request.batch.format);
      // A count is refused along with the formats that take no byte order mark, even when
      // --format=csv is given beside it.
      if (request.batch.countOnly || format == nullptr || !format->byteOrderMark) {
        return fail("--bom is for --format=csv and --format=tsv");
      }
    }
    // Each word is one whole file name here, spaces included, unlike the dialogue's joined text.
    for (; i < argc; ++i) request.batch.files.emplace_back(argv[i]);
    if (request.batch.files.empty()) {
      return fail("a batch search needs at least one FILE ('-' for standard input)");
    }
    for (const BatchKeyword& keyword : request.batch.keywords) {
      // Checked after all options are read, so --literal-keywords counts before or after the
      // keyword. The test for an empty option also keeps size() - 1 below from wrapping; the
      // message leaves out the option's last character.
      if (!keyword.option.empty() && request.keywordSyntax == KeywordSyntax::Literal) {
        return fail(std::string(keyword.option.substr(0, keyword.option.size() - 1)) +
                    " names a field or a NOT, which --literal-keywords turns off");
      }
    }
    // The batch part gets its own copies of the settings that both front ends share.
    request.batch.syntax = request.keywordSyntax;
    request.batch.encoding = request.options.encoding;
    request.batch.colour = request.options.colour;
    request.batch.search = request.search;
    request.action = LaunchRequest::Action::Batch;
    return request;
  }
  // Reached only without a keyword, so any batch option seen has no search to apply to.
  if (batchOption) {
    return fail(
        "--count, --format, --print and the other batch options need a keyword (-e KEYWORD)");
  }

  // The words are joined by single spaces: ZV.TXT and /N become "ZV.TXT /N". Without words the
  // text gains nothing, and the action stays Run for the dialogue.
  for (int first = i; i < argc; ++i) {
    if (i > first) request.commandTail += ' ';
    request.commandTail += argv[i];
  }
  return request;
}

const char* helpText() {
  // Built on the first call and kept until the program ends, so the pointer returned stays valid.
  static const std::string text = buildHelp();
  return text.c_str();
}

std::string versionText() { return std::string("mokuji ") + MOKUJI_VERSION + "\n"; }

}  // namespace mokuji
