// The command line's options, defined once. Each row names an option, says what value it takes,
// which front end takes it, how it updates the request and what --help says of it; the parser
// and --help (launcher.cpp) are both made from the rows, and tools/check_options.py holds the
// manual page and the README to the options --help lists. A new option is one new row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mokuji {

struct LaunchRequest;

// The front end that takes an option. A batch option without a keyword, or a dialogue option
// with one, is a usage error; --help lists the batch options in a section of their own.
enum class FrontEnd : std::uint8_t { Both, Dialogue, Batch };

struct OptionRow {
  // At least one name. A short name's value is the next word ("-e KEYWORD"); a long name's
  // follows '=' in the same word ("--fold=KEYWORD"). A flag's names match only the whole word.
  std::string_view shortName = {};  // "-e", or empty
  std::string_view longName = {};   // "--fold", or empty

  // The value, as help shows it ("KEYWORD"); empty for a flag, unless `choices` is set.
  std::string_view value = {};
  // For a value that is one of a few words: they make the help's "a|b|c" and the error's list.
  std::vector<std::string_view> (*choices)() = nullptr;
  // What the error for a bad value says the value is ("a keyword"), when there are no choices.
  // This and the help texts may name a limit in braces ("{keywords}"; see withLimits).
  std::string_view takes = {};
  // Whether an empty value is a value (an empty keyword is the batch search's to refuse). A
  // missing value is then told where it goes ("after '='"); otherwise it is read as empty.
  bool valueMayBeEmpty = false;

  FrontEnd frontEnd = FrontEnd::Both;

  // Updates the request with the value (empty for a flag); false when the value is bad. A row
  // that sets the request's action to anything but Run ends the parse (--help, --version).
  bool (*apply)(LaunchRequest& request, std::string_view value) = nullptr;

  // The help text, one paragraph (the help wraps it), and an optional second way to write the
  // value with its own paragraph (--printer=PATH and --printer='|COMMAND').
  std::string_view help = {};
  std::string_view otherValue = {};
  std::string_view otherHelp = {};

  [[nodiscard]] constexpr bool takesValue() const { return !value.empty() || choices != nullptr; }
};

// Every option, in the order --help lists them.
std::span<const OptionRow> optionTable();

// The row a word names: a short or flag name as the whole word, a long name with a value before
// any '='. Null for a word that names no option.
[[nodiscard]] const OptionRow* findOption(std::string_view word);

// The value as help shows it: the row's own, or its choices joined by '|'.
std::string shownValue(const OptionRow& row);
// What the value is, for the error: the row's own text, or "a, b or c" from its choices.
std::string takesText(const OptionRow& row);
// A row's text with each limit it names in braces ("{keywords}") written out from its constant.
std::string withLimits(std::string_view text);

}  // namespace mokuji
