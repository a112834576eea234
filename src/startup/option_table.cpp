// The rows of the command line's options, and the value words some of them take.
#include "startup/option_table.hpp"

#include <optional>

#include "startup/launcher.hpp"
#include "text/limits.hpp"

namespace mokuji {

namespace {

// One word an option's value may be. An alias is taken but neither shown nor listed in errors.
template <typename T>
struct Choice {
  // Compared byte for byte by pick, so every accepted spelling needs a row of its own: "utf8" and
  // "UTF-8" are both listed because case is not folded.
  std::string_view name;
  T value;
  bool alias = false;
};

// Keeps the order of the table, so the order of its rows is the order the user sees. For
// kEncodings, eleven rows shrink to four names: auto, utf-8, shift_jis, euc-jp. The views point at
// string literals and so stay valid after the vector is gone.
template <typename Choices>
std::vector<std::string_view> shownNames(const Choices& choices) {
  std::vector<std::string_view> names;
  for (const auto& choice : choices) {
    if (!choice.alias) names.push_back(choice.name);
  }
  return names;
}

// Writes out only on a match; on false the caller's field keeps what it had. T is deduced apart
// from the table's value type, so out need only be assignable from that value.
template <typename Choices, typename T>
bool pick(const Choices& choices, std::string_view name, T& out) {
  for (const auto& choice : choices) {
    if (choice.name == name) {
      out = choice.value;
      return true;
    }
  }
  return false;
}

// The terminal's encodings; none is the locale's. The printer takes all but "auto".
constexpr Choice<std::optional<Encoding>> kEncodings[] = {
    {"auto", std::nullopt},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8, true},
    {"UTF-8", Encoding::Utf8, true},
    {"shift_jis", Encoding::ShiftJis},
    {"sjis", Encoding::ShiftJis, true},
    {"cp932", Encoding::ShiftJis, true},
    {"Shift_JIS", Encoding::ShiftJis, true},
    {"euc-jp", Encoding::EucJp},
    {"eucjp", Encoding::EucJp, true},
    {"EUC-JP", Encoding::EucJp, true},
};
// Relies on "auto" being the first row of kEncodings. With another row in front, the printer would
// lose that encoding and accept "auto" instead.
constexpr std::span<const Choice<std::optional<Encoding>>> kPrinterEncodings =
    std::span(kEncodings).subspan(1);

// The index files' encodings.
constexpr Choice<IndexEncodingChoice> kIndexEncodings[] = {
    {"auto", IndexEncodingChoice::Auto},
    {"shift_jis", IndexEncodingChoice::ShiftJis},
    {"sjis", IndexEncodingChoice::ShiftJis, true},
    {"cp932", IndexEncodingChoice::ShiftJis, true},
    {"Shift_JIS", IndexEncodingChoice::ShiftJis, true},
    {"utf-8", IndexEncodingChoice::Utf8},
    {"utf8", IndexEncodingChoice::Utf8, true},
    {"UTF-8", IndexEncodingChoice::Utf8, true},
};

// The periodicals by their codes (PeriodicalCode 1 to 5).
constexpr Choice<std::uint8_t> kPeriodicalCodes[] = {
    {"ZV", 1},       {"MK", 2},       {"PW", 3},       {"DG", 4},       {"OM", 5},
    {"zv", 1, true}, {"mk", 2, true}, {"pw", 3, true}, {"dg", 4, true}, {"om", 5, true},
};

// The order here is the order in the texts: shownValue gives "auto|always|never", takesText "auto,
// always or never".
constexpr Choice<ColourChoice> kColours[] = {
    {"auto", ColourChoice::Auto},
    {"always", ColourChoice::Always},
    {"never", ColourChoice::Never},
};

// No word here stands for the default, which depends on the printer's target: leaving the option
// out is the way to ask for it.
constexpr Choice<PrinterLineEnds> kLineEnds[] = {
    {"crlf", PrinterLineEnds::CrLf},
    {"lf", PrinterLineEnds::Lf},
};

// The --format values: the formats of the batch search's table.
std::vector<std::string_view> formatNames() {
  std::vector<std::string_view> names;
  for (const BatchFormat& format : batchFormats()) {
    // The same test as in pickFormat, so that the names listed and the names accepted stay the
    // same set.
    if (format.formatValue) names.push_back(format.name);
  }
  return names;
}

// False both for a name the format table lacks and for a format that has a row there but may not
// be asked for with --format; out is untouched in either case.
bool pickFormat(std::string_view name, std::string_view& out) {
  const BatchFormat* format = findBatchFormat(name);
  if (format == nullptr || !format->formatValue) return false;
  // The request holds a view, not a copy, so it is given the table's own name rather than the word
  // that was passed in.
  out = format->name;
  return true;
}

// The texts of the rows name these limits in braces, formatted from their constants.
constexpr int kMaxPrinterTimeout = 86400;  // a day, in seconds
// The name includes its braces, since withLimits compares it with the text as it stands and
// replaces all of it.
struct NamedLimit {
  std::string_view name;
  int value;
};
// A new placeholder in a row's text needs an entry here: withLimits copies braces it does not know
// unchanged, and they would reach the user. No name may be the beginning of another, as withLimits
// does not look for the longest match.
constexpr NamedLimit kNamedLimits[] = {
    {"{keywords}", static_cast<int>(kMaxKeywords)},
    {"{most workers}", static_cast<int>(kMostWorkers)},
    {"{default workers}", static_cast<int>(kDefaultMostWorkers)},
    {"{keyword bytes}", static_cast<int>(kKeywordBytes)},
    {"{default timeout}", kDefaultPrinterTimeout},
    {"{max timeout}", kMaxPrinterTimeout},
};

// A number of workers, 1 to kMostWorkers, in at most three decimal digits.
bool parseWorkers(std::string_view value, std::size_t& out) {
  // The length is checked before any arithmetic, so the sum never exceeds 999. Leading zeros count
  // as digits: "007" gives 7, "0007" is refused.
  if (value.empty() || value.size() > 3) return false;
  std::size_t workers = 0;
  for (char c : value) {
    // Signs, spaces and points fail here too, so "+4" and "4 " are not numbers.
    if (c < '0' || c > '9') return false;
    workers = workers * 10 + static_cast<std::size_t>(c - '0');
  }
  // Zero passes the digit loop and is turned away only here. out is assigned after this test, so a
  // refused value changes nothing.
  if (workers < 1 || workers > kMostWorkers) return false;
  out = workers;
  return true;
}

// A whole number of seconds, 1 to kMaxPrinterTimeout, in at most five decimal digits (leading
// zeros included), which also keeps the sum from overflowing.
bool parseSeconds(std::string_view value, int& out) {
  // Five digits are just enough for the largest value, 86400; a longer word is refused even if its
  // number is small, as with "000060".
  if (value.empty() || value.size() > 5) return false;
  int seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    // For "90" the sum goes from 0 to 9, then to 9 * 10 + 0 = 90.
    seconds = seconds * 10 + (c - '0');
  }
  // Needed besides the length limit: "99999" has five digits but is above 86400, and "0" is below
  // 1.
  if (seconds < 1 || seconds > kMaxPrinterTimeout) return false;
  out = seconds;
  return true;
}

using Request = LaunchRequest;
using Value = std::string_view;

// A long option that stands for an -e keyword: TEXT in one field, or a NOT of TEXT.
struct KeywordForm {
  // Includes the "=", so a message can set the user's text straight after it, as in "--year=1987".
  std::string_view option;  // as the user writes it, for messages
  std::size_t field = kAnyField;
  bool negated = false;
};
// These forms are namespace constants because addFormed takes its form as a reference template
// argument, which must name an object of static storage duration.
constexpr KeywordForm kAuthorForm{"--author=", kAuthorField};
constexpr KeywordForm kTitleForm{"--title=", kTitleField};
constexpr KeywordForm kSubtitleForm{"--subtitle=", kSubtitleField};
constexpr KeywordForm kKindForm{"--kind=", kKindField};
constexpr KeywordForm kSummaryForm{"--summary=", kSummaryField};
constexpr KeywordForm kYearForm{"--year=", kYearField};
constexpr KeywordForm kPageForm{"--page=", kFirstPageField};
constexpr KeywordForm kNotForm{"--not=", kAnyField, true};

// Each form makes a separate plain function with the signature a row's apply expects, so the form
// needs no capture or extra argument. It takes any text and returns true: an empty TEXT or an odd
// range is not judged here.
template <const KeywordForm& form>
bool addFormed(Request& r, Value v) {
  // Folded like -e, since these options are shorthands for it. The field and the NOT are set as
  // members rather than written into the text, so "--author=X" stores the text "X" with
  // kAuthorField, not a prefixed string.
  BatchKeyword keyword{std::string(v), MatchMode::Folded};
  keyword.field = form.field;
  keyword.negated = form.negated;
  keyword.option = form.option;
  r.batch.keywords.push_back(std::move(keyword));
  return true;
}

// Row order matters to readers of the table, as optionTable hands it out unchanged. An apply
// handler stores the value in the request and returns false if the value is not acceptable; rows
// without a value ignore the argument. The array is constexpr so that tableIsSound can examine it
// at compile time. Designated initialisers must keep the order in which OptionRow declares its
// members.
constexpr OptionRow kOptions[] = {
    // The batch search's keywords (any of them makes the run a batch search) and output.
    {.shortName = "-e",
     .longName = "--fold",
     .value = "KEYWORD",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value v) {
           // Appended, so keywords keep the order in which they are applied. The limits on their
           // number and length named in the help are not checked here.
           r.batch.keywords.push_back(BatchKeyword{std::string(v), MatchMode::Folded});
           return true;
         },
     .help = "a keyword matched folded, as with /N (at most {keywords} keywords in all, each "
             "with at most {keyword bytes} bytes of Shift-JIS text: a field name, ! and | are not "
             "counted; see Keywords)"},
    {.longName = "--exact",
     .value = "KEYWORD",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value v) {
           // Goes into the same list as the folded keywords, each entry carrying its own mode, so
           // one search can mix "-e" and "--exact".
           r.batch.keywords.push_back(BatchKeyword{std::string(v), MatchMode::Exact});
           return true;
         },
     .help = "a keyword matched exactly, as with /C"},
    // A keyword of one field, or a NOT, for scripts: each is the -e keyword it stands for.
    {.longName = "--author",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kAuthorForm>,
     .help = "TEXT in the author field: -e 筆者:TEXT"},
    {.longName = "--title",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kTitleForm>,
     .help = "TEXT in the main title: -e 題:TEXT"},
    {.longName = "--subtitle",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kSubtitleForm>,
     .help = "TEXT in the subtitle: -e 副題:TEXT"},
    {.longName = "--kind",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kKindForm>,
     .help = "TEXT in the kind of article: -e 種類:TEXT"},
    {.longName = "--summary",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kSummaryForm>,
     .help = "TEXT in the summary: -e 概要:TEXT"},
    {.longName = "--year",
     .value = "RANGE",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kYearForm>,
     .help = "the year as a number or range (1987, 1985-1990, 1990-, -1986), or text in it: "
             "-e 年:RANGE"},
    {.longName = "--page",
     .value = "RANGE",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kPageForm>,
     .help = "the first page as a number or range, or text in it: -e 頁:RANGE"},
    {.longName = "--not",
     .value = "TEXT",
     .takes = "a keyword",
     .valueMayBeEmpty = true,
     .frontEnd = FrontEnd::Batch,
     .apply = addFormed<kNotForm>,
     .help = "a NOT: no hit matches TEXT, which may name a field (-e '!TEXT'); a search needs "
             "a keyword that is not a NOT"},

    {.longName = "--format",
     .choices = formatNames,
     .frontEnd = FrontEnd::Batch,
     .apply = [](Request& r, Value v) { return pickFormat(v, r.batch.format); },
     .help = "line: the record's line as in the file (default); record: laid out as the printer "
             "gets it; json: one JSON object a line with file, periodical, line, offset, the "
             "fields by name and the numbers of the year, first page and pages (or null); csv, "
             "tsv: a header row, then a row of 15 columns a hit, for a spreadsheet; bibtex, ris: "
             "an entry a hit, for a reference manager (the last five always UTF-8)"},
    {.longName = "--bom",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value) {
           // Does not look at the format, which a later --format may still change.
           r.batch.byteOrderMark = true;
           return true;
         },
     .help = "with --format=csv or tsv: a UTF-8 byte order mark first, for spreadsheets that "
             "want one to read UTF-8"},
    {.longName = "--print",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value) {
           r.batch.print.toPrinter = true;
           return true;
         },
     .help = "print every hit as one reading list (a heading, the records as p prints them, "
             "numbered pages) instead of writing to standard output; takes the --printer options"},
    {.longName = "--print-to",
     .value = "FILE",
     .takes = "a file name",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value v) {
           // "--print-to=" reaches the handler with an empty value, which names no file.
           if (v.empty()) return false;
           r.batch.print.pdf = std::string(v);
           return true;
         },
     .help = "write the reading list of --print to FILE as a PDF (through paps and ps2pdf), "
             "without a print system"},
    {.shortName = "-c",
     .longName = "--count",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value) {
           r.batch.countOnly = true;
           return true;
         },
     .help = "only the number of hits of each file"},
    {.shortName = "-H",
     .longName = "--with-filename",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value) {
           // -H and --no-filename write the same field, so the one applied last decides. With
           // neither, the field keeps its initial state, which leaves the choice to the number of
           // files.
           r.batch.withFileName = true;
           return true;
         },
     .help = "put 'FILE:' before each line (the default with several files)"},
    {.longName = "--no-filename",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value) {
           r.batch.withFileName = false;
           return true;
         },
     .help = "never put the file name before a line"},
    {.shortName = "-j",
     .longName = "--threads",
     .value = "N",
     .takes = "a number of workers from 1 to {most workers}",
     .frontEnd = FrontEnd::Batch,
     .apply =
         [](Request& r, Value v) {
           // Parsed into a local first: with "0" or "x" the handler returns before r.batch.workers
           // is touched, and its default stands.
           std::size_t workers = 0;
           if (!parseWorkers(v, workers)) return false;
           r.batch.workers = workers;
           return true;
         },
     .help = "search N files at once, each by a worker of its own, the output still that of one "
             "file after the other (default: as many as the processors the program may run on, "
             "at most {default workers}; 1: one file after the other)"},

    // Both front ends.
    {.longName = "--literal-keywords",
     .apply =
         [](Request& r, Value) {
           // No row sets the syntax back to Query, so once given this option holds wherever it
           // stands among the others.
           r.keywordSyntax = KeywordSyntax::Literal;
           return true;
         },
     .help = "read every keyword as text, in the dialogue and the batch search: no field names, "
             "numbers, ! or | (see Keywords)"},
    {.longName = "--encoding",
     .choices = [] { return shownNames(kEncodings); },
     .apply = [](Request& r, Value v) { return pick(kEncodings, v, r.options.encoding); },
     .help = "the terminal's encoding, of keywords and of batch output (auto: from the locale)"},
    {.longName = "--index-encoding",
     .choices = [] { return shownNames(kIndexEncodings); },
     .apply = [](Request& r, Value v) { return pick(kIndexEncodings, v, r.search.indexEncoding); },
     .help = "the encoding of the index files (auto: UTF-8 when a file opens with a UTF-8 byte "
             "order mark, or when the first 64 KiB that hold a byte above 0x7F are UTF-8; "
             "otherwise Shift-JIS)"},
    {.longName = "--periodical",
     .choices = [] { return shownNames(kPeriodicalCodes); },
     .apply =
         [](Request& r, Value v) {
           // Two steps: pick turns the letters into a code, "MK" into 2, and periodical() turns
           // the code into its entry. An unknown word returns before the lookup, so only codes 1
           // to 5 reach it.
           std::uint8_t code = 0;
           if (!pick(kPeriodicalCodes, v, code)) return false;
           // The request keeps a pointer, not a copy, so the entry must outlive the request.
           r.search.periodical = &periodical(code);
           return true;
         },
     .help = "take the file as this periodical (its title, and whether the summary is shown), "
             "whatever its name; in a batch search, for the record format's summary"},
    {.longName = "--color",
     .choices = [] { return shownNames(kColours); },
     .apply = [](Request& r, Value v) { return pick(kColours, v, r.options.colour); },
     .help = "mark the keywords in the shown record, and in the lines of a batch search, in "
             "reverse video (auto: when the screen or the output is a terminal, TERM is not dumb "
             "and NO_COLOR is unset or empty)"},

    // The dialogue's printer.
    {.longName = "--printer",
     .value = "PATH",
     .takes = "a file or device, or |COMMAND",
     .frontEnd = FrontEnd::Dialogue,
     .apply =
         [](Request& r, Value v) {
           // A bare "|" announces a command but gives none, and an empty value names no file or
           // device.
           if (v.empty() || v == "|") return false;
           // The leading "|" stays in the target, where it tells a command from a path.
           r.options.printer.target = std::string(v);
           return true;
         },
     .help = "print by appending to a file or device",
     .otherValue = "'|COMMAND'",
     .otherHelp = "print by running COMMAND (through /bin/sh) for each record, the record on its "
                  "standard input and the job's title in MOKUJI_JOB_TITLE (default: paps with the "
                  "IPAGothic font piped to lp -t \"$MOKUJI_JOB_TITLE\" when both exist, else lp "
                  "alone, which cannot lay out Japanese text)"},
    {.longName = "--printer-encoding",
     .choices = [] { return shownNames(kPrinterEncodings); },
     .frontEnd = FrontEnd::Dialogue,
     .apply = [](Request& r,
                 Value v) { return pick(kPrinterEncodings, v, r.options.printer.encoding); },
     .help = "the encoding of printed text (default: UTF-8 for a command, as print systems want; "
             "the terminal's for a file or device)"},
    {.longName = "--printer-line-ends",
     .choices = [] { return shownNames(kLineEnds); },
     .frontEnd = FrontEnd::Dialogue,
     .apply = [](Request& r, Value v) { return pick(kLineEnds, v, r.options.printer.lineEnds); },
     .help = "the line ends of printed text (default: lf for a command, crlf for a file or "
             "device)"},
    {.longName = "--printer-timeout",
     .value = "SECONDS",
     .takes = "a whole number of seconds from 1 to {max timeout}",
     .frontEnd = FrontEnd::Dialogue,
     .apply = [](Request& r, Value v) { return parseSeconds(v, r.options.printer.timeoutSeconds); },
     .help = "how long a print job (a command, a device that takes nothing) may keep the "
             "program waiting before it is ended (default {default timeout})"},

    // Ends the parse with another action.
    {.shortName = "-h",
     .longName = "--help",
     .apply =
         [](Request& r, Value) {
           // Only records the action; main's switch then writes the help and returns 0 before any
           // platform is made. main passes on options.encoding, so an --encoding applied earlier
           // affects the help's output.
           r.action = LaunchRequest::Action::Help;
           return true;
         },
     .help = "show this help and exit"},
    {.longName = "--version",
     .apply =
         [](Request& r, Value) {
           r.action = LaunchRequest::Action::Version;
           return true;
         },
     .help = "show the version and exit"},
};

// A name is "-" and one character, or "--" and a word; no two rows share one, or the later row
// could never be reached.
constexpr bool wellNamed(const OptionRow& row) {
  // The size test comes first, so the index of the second character is in range. "--" is barred as
  // it ends the options, and findOption would treat it as a long word.
  const bool shortOk =
      row.shortName.empty() || (row.shortName.size() == 2 && row.shortName[0] == '-' &&
                                row.shortName[1] != '-' && row.shortName[1] != '=');
  // findOption cuts a long word at its first "=", so a name containing one could never match. The
  // conditions below also keep the texts consistent: a row has either choices or a value with its
  // takes text, not both, and otherValue and otherHelp come together or not at all.
  const bool longOk =
      row.longName.empty() || (row.longName.size() > 2 && row.longName.substr(0, 2) == "--" &&
                               row.longName.find('=') == std::string_view::npos);
  // (Whether every row has its handler is a test's to say: a sanitizer build cannot compare a
  // function template's address in a constant expression.)
  return shortOk && longOk && !(row.shortName.empty() && row.longName.empty()) &&
         (row.takesValue() || !row.valueMayBeEmpty) &&
         (row.choices == nullptr || (row.value.empty() && row.takes.empty())) &&
         (row.value.empty() || !row.takes.empty()) && !row.help.empty() &&
         row.otherValue.empty() == row.otherHelp.empty();
}

// Compares every pair of rows once, both names of the one against both names of the other, so a
// short name repeated within a different row is found as well.
constexpr bool tableIsSound() {
  const std::size_t count = std::size(kOptions);
  for (std::size_t i = 0; i < count; ++i) {
    if (!wellNamed(kOptions[i])) return false;
    // Starting after i spares each row a comparison with itself, which would always clash.
    for (std::size_t j = i + 1; j < count; ++j) {
      for (std::string_view a : {kOptions[i].shortName, kOptions[i].longName}) {
        // Empty names are skipped: many rows have no short name, and they would otherwise count as
        // sharing one.
        if (!a.empty() && (a == kOptions[j].shortName || a == kOptions[j].longName)) return false;
      }
    }
  }
  return true;
}
// A bad row thus stops the build instead of showing up when somebody types the option.
static_assert(tableIsSound(), "an option row is ill-formed or shares a name with another");

}  // namespace

// The span views the constant table itself, so it and the row pointers from findOption stay valid
// for the whole run.
std::span<const OptionRow> optionTable() { return kOptions; }

// Accepts a word with or without its value: "--format=json" and "--format" both find the --format
// row, and taking the value from the word or elsewhere is left to the caller. "--count=3" finds
// nothing, because that row takes no value.
const OptionRow* findOption(std::string_view word) {
  const bool isLong = word.substr(0, 2) == "--";
  // Only the first "=" separates, so "--exact=a=b" is looked up as "--exact". For short words the
  // position is npos, and substr below then keeps the whole word.
  const std::size_t equals = isLong ? word.find('=') : std::string_view::npos;
  const std::string_view name = word.substr(0, equals);
  for (const OptionRow& row : kOptions) {
    if (!isLong) {
      // A short name must be the whole word: "-j" matches, "-j4" does not.
      if (row.shortName == word) return &row;
    } else if (row.longName == name && (equals == std::string_view::npos || row.takesValue())) {
      return &row;
    }
  }
  return nullptr;
}

// For choices, the names joined by bars, as "crlf|lf"; otherwise the row's placeholder such as
// "FILE", which is empty for an option without a value.
std::string shownValue(const OptionRow& row) {
  if (row.choices == nullptr) return std::string(row.value);
  std::string shown;
  for (std::string_view name : row.choices()) {
    if (!shown.empty()) shown += '|';
    shown += name;
  }
  return shown;
}

// Replaces each known placeholder in one pass from left to right: "from 1 to {max timeout}"
// becomes "from 1 to 86400". Other text, including braces that match no entry, is copied byte for
// byte.
std::string withLimits(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const NamedLimit* named = nullptr;
    for (const NamedLimit& limit : kNamedLimits) {
      // substr is cut short at the end of the text, so a name longer than what remains compares
      // unequal and nothing past the end is read. The loop needs no break, as at most one name can
      // match at a position.
      if (text.substr(i, limit.name.size()) == limit.name) named = &limit;
    }
    if (named == nullptr) {
      out += text[i++];
    } else {
      out += std::to_string(named->value);
      // Moves past the whole placeholder, closing brace included; every turn advances i, so the
      // loop ends.
      i += named->name.size();
    }
  }
  return out;
}

// Words the accepted values for a sentence. Choices come from the same list as in shownValue, so
// the two texts cannot disagree; other rows use their takes text with the limits filled in.
std::string takesText(const OptionRow& row) {
  if (row.choices == nullptr) return withLimits(row.takes);
  const std::vector<std::string_view> names = row.choices();
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, and " or " before the last: three colours
    // give "auto, always or never", two line ends "crlf or lf", and a single name would stand
    // alone.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace mokuji
