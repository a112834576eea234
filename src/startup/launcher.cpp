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

}  // namespace

LaunchRequest parseCommandLine(int argc, const char* const* argv) {
  LaunchRequest request;
  auto fail = [&request](std::string message) {
    request.action = LaunchRequest::Action::UsageError;
    request.error = std::move(message);
    return request;
  };

  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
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
    if (name == "--encoding") {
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
      request.options.printerGiven = true;
      request.options.printer = std::string(value);
    } else if (name == "--printer-encoding") {
      if (!hasValue || !parseEncoding(value, false, request.options.printerEncoding)) {
        return fail("--printer-encoding takes utf-8, shift_jis or euc-jp");
      }
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }

  for (int first = i; i < argc; ++i) {
    if (i > first) request.commandTail += ' ';
    request.commandTail += argv[i];
  }
  return request;
}

const char* helpText() {
  return R"(Usage: mokuji [OPTIONS] [--] [FILE [/N | /C]]

Searches the article index of a periodical: an index file of Shift-JIS lines, one article a line,
comma-separated fields. FILE must end in ZV.TXT, MK.TXT, PW.TXT, DG.TXT or OM.TXT (any case),
which names the periodical. Without FILE, "MK.TXT /n" is used. /N folds every keyword (width,
hiragana and katakana, letter case and long-vowel signs do not count); /C matches every keyword
exactly; without a switch the program asks for each keyword.

Options:
  --encoding=auto|utf-8|shift_jis|euc-jp
                           the terminal's encoding (auto: from the locale)
  --color=auto|always|never
                           mark the keywords in the shown record in reverse video
                           (auto: when the screen is a terminal, TERM is not dumb and
                           NO_COLOR is unset or empty)
  --printer=PATH           print by appending to a file or device
  --printer='|COMMAND'     print by running COMMAND (through /bin/sh) for each record,
                           the record on its standard input (default: '|lp' when lp exists)
  --printer-encoding=utf-8|shift_jis|euc-jp
                           the encoding of printed text (default: the terminal's)
  -h, --help               show this help and exit
  --version                show the version and exit

Keys:
  keyword and file name    type the text, Backspace to correct, Enter to end
  questions                y or Enter / n as offered; the mode question takes full-width y and n
  record screen            n or Enter: next   b: previous   p: print   e: end browsing
                           also Down or Page Down: next   Up or Page Up: previous
                           Home: first hit   End: last hit   q: end browsing
                           on a terminal line 1 shows the hit's place, e.g. 3/29

Standard input may be a pipe: its bytes are the keys, a line feed is Enter.

Exit status: 78 when the user declines a new search, 3 when standard input ends,
2 for a usage error, 1 when the terminal cannot be set up.
)";
}

std::string versionText() { return std::string("mokuji ") + MOKUJI_VERSION + "\n"; }

}  // namespace mokuji
