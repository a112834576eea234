// The batch search: the dialogue's search (folded and exact keywords in the same syntax, all of
// which must hold) run from the command line over one or more index files, every hit written to
// standard output as it is found. No terminal mode is touched and no key is read; there is no cap
// on the hits and memory stays flat.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/hit_printer.hpp"
#include "match/matcher.hpp"
#include "platform/colour.hpp"
#include "platform/encoding.hpp"
#include "search/query.hpp"
#include "search/search_options.hpp"

namespace mokuji {

struct BatchKeyword {
  std::string text;  // as given, in the locale's (or --encoding's) encoding
  MatchMode mode = MatchMode::Folded;
  // A long option of one field (--author=TEXT) or a NOT (--not=TEXT) is the -e keyword with the
  // field's name and a colon, or the NOT mark, before TEXT; `option` names it in messages.
  std::size_t field = kAnyField;
  bool negated = false;
  std::string_view option = {};
};

struct BatchRequest {
  std::vector<BatchKeyword> keywords;
  std::vector<std::string> files;  // "-" is standard input
  // A --format value of the table of formats (hit_printer.hpp).
  std::string_view format = kDefaultBatchFormat;
  // -c: the count printer instead of the format's.
  bool countOnly = false;
  // --bom: a UTF-8 byte order mark before the output (the formats whose row takes it).
  bool byteOrderMark = false;
  // --print, --print-to: the reading list's printer instead of the format's.
  BatchPrint print;
  // Literal (--literal-keywords): every keyword is text, as given.
  KeywordSyntax syntax = KeywordSyntax::Query;
  std::optional<bool> withFileName;  // none: names when there is more than one file
  std::optional<Encoding> encoding;  // none: the locale's
  // How the files are read, and the periodical the record format takes every file as.
  SearchOptions search;
  // The line format marks matches in reverse video (auto: when standard output is a terminal).
  ColourChoice colour = ColourChoice::Auto;
  // -j, --threads: how many files are searched at once (none: as many as there are processors
  // the program may use, at most kDefaultMostWorkers).
  std::optional<std::size_t> workers;
};

// The most workers a search takes by itself, and the most it can be given.
inline constexpr std::size_t kDefaultMostWorkers = 8;
inline constexpr std::size_t kMostWorkers = 64;

// Exit statuses of a batch search, as grep's.
inline constexpr int kBatchMatched = 0;
inline constexpr int kBatchNoMatch = 1;
inline constexpr int kBatchError = 2;

// Runs the search and returns the exit status. Errors are reported on standard error as
// "mokuji: FILE: reason"; the other files are still searched. A signal that ends the run stops it
// at a line boundary; main then ends the program by it (signals::interrupted()).
//
// Several files are searched at once, each by one worker, when the format prints each file on its
// own (HitPrinter::filesStandAlone) and standard input is read at most once: standard output,
// standard error and the status are byte for byte what a search of one file after the other
// gives (ordered_output.hpp).
int runBatch(const BatchRequest& request);

}  // namespace mokuji
