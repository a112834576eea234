// The command line: the parser and --help, both made from the rows of option_table.cpp.
#include "startup/launcher.hpp"

#include <algorithm>
#include <string_view>

#include "present/browse_keys.hpp"
#include "startup/option_table.hpp"

namespace mokuji {

namespace {

// Every line of --help fits this many display columns; an option's help text starts at
// kHelpTextColumn, its names before it (on a line of their own when they leave no gap of two).
constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kHelpTextColumn = 27;

// One way to write an option and its paragraph, the paragraph wrapped at word boundaries. The
// help is ASCII, so a byte is a column.
void appendOptionHelp(std::string& out, const std::string& names, std::string_view paragraph) {
  out += "  " + names;
  std::size_t column = 2 + names.size();
  if (column + 2 > kHelpTextColumn) {
    out += '\n';
    column = 0;
  }
  const std::string text = withLimits(paragraph);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find(' ', i), text.size());
    const std::size_t length = end - i;
    if (column > kHelpTextColumn && column + 1 + length > kHelpWidth) {
      out += '\n';
      column = 0;
    }
    if (column <= kHelpTextColumn) {
      out.append(kHelpTextColumn - column, ' ');
      column = kHelpTextColumn;
    } else {
      out += ' ';
      ++column;
    }
    out.append(text, i, length);
    column += length;
    i = end + 1;
  }
  out += '\n';
}

// The help rows of the options: those of the batch search, or all the others.
void appendOptions(std::string& out, bool batch) {
  for (const OptionRow& row : optionTable()) {
    if ((row.frontEnd == FrontEnd::Batch) != batch) continue;
    const std::string value = shownValue(row);
    std::string names;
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
    if (!row.otherValue.empty()) {
      const std::string other = row.longName.empty()
                                    ? std::string(row.shortName) + " " + std::string(row.otherValue)
                                    : std::string(row.longName) + "=" + std::string(row.otherValue);
      appendOptionHelp(out, other, row.otherHelp);
    }
  }
}

constexpr std::string_view kHelpHead =
    R"(Usage: mokuji [OPTIONS] [--] [FILE [/N | /C]]
       mokuji [OPTIONS] [--format=FORMAT | -c] -e KEYWORD [-e KEYWORD]...
              [--exact=KEYWORD]... [--] FILE...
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

constexpr std::string_view kHelpBatchEnd =
    R"(  Exit status: 0 when a record matched, 1 when none did, 2 on an error.

Options:
)";

constexpr std::string_view kHelpKeysHead = R"(
Keys:
  keyword and file name    type the text, Backspace to correct, Enter to end;
                           Ctrl-D on an empty file name ends the program
  questions                y or Enter / n as offered; the mode question takes
                           full-width y and n
)";

constexpr std::string_view kHelpRecordKeysTail =
    R"(                           on a terminal line 1 shows the hit's place, e.g. 3/29
                           and a record taller than the screen comes in parts
)";

constexpr std::string_view kHelpListKeysHead =
    R"(  hit list                 on a terminal: l on the record screen or at the
                           question whether to add a keyword; one hit a row
)";

constexpr std::string_view kHelpKeysTail =
    R"(  while printing           after two seconds any key cancels the print command
)";

constexpr std::string_view kHelpTail = R"(
A failed print says why on the bottom line (the print command's first line of
error output, its exit status, the time limit, a scheduler that is not running,
or no lp). All hits of a search print as one job through the batch search, for
instance:
  mokuji --format=record -e KEYWORD FILE | paps | lp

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
    if (text.empty()) return;
    const std::string_view lead = first ? label : "";
    first = false;
    out += lead;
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
  endLine();
}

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

  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word.size() < 2 || word[0] != '-') break;  // the parameter text begins
    const OptionRow* row = findOption(word);
    if (row == nullptr) return fail("unknown option '" + std::string(word) + "'");

    const bool isShort = word == row->shortName;
    const std::string_view spelling = isShort ? row->shortName : row->longName;
    std::string_view value;
    if (row->takesValue()) {
      const std::size_t equals = word.find('=');
      const bool missing = isShort ? i + 1 >= argc : equals == std::string_view::npos;
      if (missing && row->valueMayBeEmpty) {
        return fail(std::string(spelling) + " takes " + takesText(*row) +
                    (isShort ? " as the next word" : " after '='"));
      }
      if (!missing) value = isShort ? std::string_view(argv[++i]) : word.substr(equals + 1);
    }
    if (!row->apply(request, value)) {
      return fail(std::string(spelling) + " takes " + takesText(*row));
    }
    if (request.action != LaunchRequest::Action::Run) return request;  // --help, --version
    batchOption = batchOption || row->frontEnd == FrontEnd::Batch;
    dialogueOption = dialogueOption || row->frontEnd == FrontEnd::Dialogue;
  }

  if (!request.batch.keywords.empty()) {
    if (dialogueOption) {
      return fail(
          "a batch search writes to standard output; the --printer options are the "
          "dialogue's");
    }
    for (; i < argc; ++i) request.batch.files.emplace_back(argv[i]);
    if (request.batch.files.empty()) {
      return fail("a batch search needs at least one FILE ('-' for standard input)");
    }
    request.batch.encoding = request.options.encoding;
    request.batch.colour = request.options.colour;
    request.batch.search = request.search;
    request.action = LaunchRequest::Action::Batch;
    return request;
  }
  if (batchOption) {
    return fail("--count, --format and the file name options need a keyword (-e KEYWORD)");
  }

  for (int first = i; i < argc; ++i) {
    if (i > first) request.commandTail += ' ';
    request.commandTail += argv[i];
  }
  return request;
}

const char* helpText() {
  static const std::string text = buildHelp();
  return text.c_str();
}

std::string versionText() { return std::string("mokuji ") + MOKUJI_VERSION + "\n"; }

}  // namespace mokuji
