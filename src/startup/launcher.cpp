// The command line of the program.
#include "startup/launcher.hpp"

#include <string_view>

namespace mokuji {

namespace {

// An encoding name; "auto" (where allowed) leaves the choice to the locale.
bool parseEncoding(std::string_view value, bool allowAuto, std::optional<Encoding>& out) {
  if (allowAuto && value == "auto") {
    out.reset();
  } else if (value == "utf-8" || value == "utf8" || value == "UTF-8") {
    out = Encoding::Utf8;
  } else if (value == "shift_jis" || value == "sjis" || value == "cp932" || value == "Shift_JIS") {
    out = Encoding::ShiftJis;
  } else if (value == "euc-jp" || value == "eucjp" || value == "EUC-JP") {
    out = Encoding::EucJp;
  } else {
    return false;
  }
  return true;
}

// A whole number of seconds, 1 to a day.
bool parseSeconds(std::string_view value, int& out) {
  if (value.empty() || value.size() > 5) return false;
  int seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > 86400) return false;
  out = seconds;
  return true;
}

}  // namespace

LaunchRequest parseCommandLine(int argc, const char* const* argv) {
  LaunchRequest request;
  auto fail = [&request](std::string message) {
    request.action = LaunchRequest::Action::UsageError;
    request.error = std::move(message);
    return request;
  };

  // Options that only a batch search takes, and those it refuses.
  bool batchOutputOption = false;
  bool printerOption = false;

  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-e") {
      if (i + 1 >= argc) return fail("-e takes a keyword as the next word");
      request.batch.keywords.push_back(BatchKeyword{argv[++i], MatchMode::Folded});
      continue;
    }
    if (arg == "-c" || arg == "--count") {
      request.batch.countOnly = true;
      batchOutputOption = true;
      continue;
    }
    if (arg == "-H" || arg == "--with-filename") {
      request.batch.withFileName = true;
      batchOutputOption = true;
      continue;
    }
    if (arg == "--no-filename") {
      request.batch.withFileName = false;
      batchOutputOption = true;
      continue;
    }
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the parameter text begins
    if (arg == "--help" || arg == "-h") {
      request.action = LaunchRequest::Action::Help;
      return request;
    }
    if (arg == "--version") {
      request.action = LaunchRequest::Action::Version;
      return request;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : arg.substr(equals + 1);
    const bool hasValue = equals != std::string_view::npos;
    if (name == "--fold" || name == "--exact") {
      if (!hasValue) return fail(std::string(name) + " takes a keyword after '='");
      request.batch.keywords.push_back(BatchKeyword{
          std::string(value), name == "--fold" ? MatchMode::Folded : MatchMode::Exact});
    } else if (name == "--format") {
      const BatchFormat* format = findBatchFormat(value);
      if (format == nullptr || !format->formatValue) {
        return fail("--format takes " + batchFormatNames(", ", " or "));
      }
      request.batch.format = format->name;
      batchOutputOption = true;
    } else if (name == "--encoding") {
      if (!hasValue || !parseEncoding(value, true, request.options.encoding)) {
        return fail("--encoding takes auto, utf-8, shift_jis or euc-jp");
      }
    } else if (name == "--color") {
      if (value == "auto") {
        request.options.colour = ColourChoice::Auto;
      } else if (value == "always") {
        request.options.colour = ColourChoice::Always;
      } else if (value == "never") {
        request.options.colour = ColourChoice::Never;
      } else {
        return fail("--color takes auto, always or never");
      }
    } else if (name == "--printer") {
      if (!hasValue || value.empty() || value == "|") {
        return fail("--printer takes a file or device, or |COMMAND");
      }
      request.options.printer.target = std::string(value);
      printerOption = true;
    } else if (name == "--printer-encoding") {
      if (!hasValue || !parseEncoding(value, false, request.options.printer.encoding)) {
        return fail("--printer-encoding takes utf-8, shift_jis or euc-jp");
      }
      printerOption = true;
    } else if (name == "--printer-line-ends") {
      if (value == "crlf") {
        request.options.printer.lineEnds = PrinterLineEnds::CrLf;
      } else if (value == "lf") {
        request.options.printer.lineEnds = PrinterLineEnds::Lf;
      } else {
        return fail("--printer-line-ends takes crlf or lf");
      }
      printerOption = true;
    } else if (name == "--printer-timeout") {
      if (!parseSeconds(value, request.options.printer.timeoutSeconds)) {
        return fail("--printer-timeout takes a whole number of seconds from 1 to 86400");
      }
      printerOption = true;
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }

  if (!request.batch.keywords.empty()) {
    if (printerOption) {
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
    request.action = LaunchRequest::Action::Batch;
    return request;
  }
  if (batchOutputOption) {
    return fail("--count, --format and the file name options need a keyword (-e KEYWORD)");
  }

  for (int first = i; i < argc; ++i) {
    if (i > first) request.commandTail += ' ';
    request.commandTail += argv[i];
  }
  return request;
}

const char* helpText() {
  return R"(Usage: mokuji [OPTIONS] [--] [FILE [/N | /C]]
       mokuji [OPTIONS] -e KEYWORD [-e KEYWORD]... [--exact=KEYWORD]... [--] FILE...

Searches the article index of a periodical: an index file of Shift-JIS lines, one article a line,
comma-separated fields. FILE must end in ZV.TXT, MK.TXT, PW.TXT, DG.TXT or OM.TXT (any case),
which names the periodical. Without FILE, "MK.TXT /n" is used. /N folds every keyword (width,
hiragana and katakana, letter case and long-vowel signs do not count); /C matches every keyword
exactly; without a switch the program asks for each keyword.

With a keyword option the program is a batch search for scripts: every FILE (any name; '-' is
standard input) is searched in one pass for records that match all keywords, and each hit is
written to standard output as it is found, with no limit on their number. Keys are not read and
the terminal is left alone.

Batch search:
  -e KEYWORD, --fold=KEYWORD
                           a keyword matched folded, as with /N (at most 6 keywords in all,
                           each at most 20 bytes of Shift-JIS)
  --exact=KEYWORD          a keyword matched exactly, as with /C
  --format=line|record|json
                           line: the record's line as in the file (default); record: laid out
                           as the printer gets it; json: one JSON object a line (UTF-8) with
                           file, line, offset and the fields by name
  -c, --count              only the number of hits of each file
  -H, --with-filename      put 'FILE:' before each line (the default with several files)
  --no-filename            never put the file name before a line
  Exit status: 0 when a record matched, 1 when none did, 2 on an error.

Options:
  --encoding=auto|utf-8|shift_jis|euc-jp
                           the terminal's encoding, of keywords and of batch output
                           (auto: from the locale)
  --color=auto|always|never
                           mark the keywords in the shown record, and in the lines of a
                           batch search, in reverse video (auto: when the screen or the
                           output is a terminal, TERM is not dumb and NO_COLOR is unset or
                           empty)
  --printer=PATH           print by appending to a file or device
  --printer='|COMMAND'     print by running COMMAND (through /bin/sh) for each record,
                           the record on its standard input
                           (default: paps with the IPAGothic font piped to lp when both
                           exist, else lp alone, which cannot lay out Japanese text)
  --printer-encoding=utf-8|shift_jis|euc-jp
                           the encoding of printed text (default: UTF-8 for a command,
                           as print systems want; the terminal's for a file or device)
  --printer-line-ends=crlf|lf
                           the line ends of printed text (default: lf for a command,
                           crlf for a file or device)
  --printer-timeout=SECONDS
                           how long a print command may run before it is ended (default 60)
  -h, --help               show this help and exit
  --version                show the version and exit

Keys:
  keyword and file name    type the text, Backspace to correct, Enter to end
  questions                y or Enter / n as offered; the mode question takes full-width y and n
  record screen            n or Enter: next   b: previous   p: print   e: end browsing
                           also Down or Page Down: next   Up or Page Up: previous
                           Home: first hit   End: last hit   q: end browsing
                           on a terminal line 1 shows the hit's place, e.g. 3/29
  while printing           after two seconds any key cancels the print command

A failed print says why on the bottom line (the print command's first line of error output,
its exit status, the time limit, or no printer). All hits of a search print as one job through
the batch search, for instance: mokuji --format=record -e KEYWORD FILE | paps | lp

Standard input may be a pipe: its bytes are the keys, a line feed is Enter.

Exit status: 78 when the user declines a new search, 3 when standard input ends,
2 for a usage error, 1 when the terminal cannot be set up.
)";
}

std::string versionText() { return std::string("mokuji ") + MOKUJI_VERSION + "\n"; }

}  // namespace mokuji
