// The checks CI runs from tools/, run on small trees in a temporary folder: the layer check must
// fail on an include between siblings and on one upward, the option check on an option the
// manual page or the README lacks and on one they list that the program does not have.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"

namespace mokuji {
namespace {

using testing::TempDir;

// The -1 stands until a check has exited by itself. It is neither the 0 of a passing check nor the
// 1 of a failing one, so a check that could not be started or was killed satisfies no expectation
// below.
struct CheckRun {
  int code = -1;
  std::string out;  // standard output and error
};

// Runs the check through the shell, with standard error folded into the same pipe so that one
// string holds whatever it prints. `args` goes into the command line as it stands: callers put
// their own single quotes round each path.
CheckRun runCheck(const std::string& script, const std::string& args) {
  const std::string command =
      "python3 '" + std::string(MOKUJI_SOURCE_DIR) + "/tools/" + script + "' " + args + " 2>&1";
  CheckRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads to the end of the pipe before pclose. Closing earlier could cut the script off in the
  // middle of its output and change its exit status.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  // pclose gives a wait status, not an exit code: a script that exits with 1 must be unpacked to
  // 1, and one ended by a signal has no exit code at all.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Makes the folders above the file first, so a name such as src/text/sjis.hpp can be given for an
// empty tree. Folders that already exist are no error.
void writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
  dir.write(name, text);
}

// A file that cannot be opened reads as an empty string, with no failure reported here.
std::string readSource(const std::string& name) {
  std::ifstream in(std::string(MOKUJI_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tree whose includes the table allows, with the repository's README (its Layout table is the
// one the check compares with its own).
void writeLayeredTree(const TempDir& dir) {
  writeFile(dir, "README.md", readSource("README.md"));
  writeFile(dir, "src/text/sjis.hpp", "#pragma once\n#include <cstdint>\n");
  writeFile(dir, "src/platform/terminal.hpp", "#include \"text/sjis.hpp\"\n");
  // The includes need not lead to files of the tree: index/record.hpp is in none of these trees,
  // yet the allowed case must pass. The second include here names no folder, as a file includes
  // its neighbour.
  writeFile(dir, "src/batch/batch.hpp",
            "#include \"present/layout.hpp\"\n#include \"batch.hpp\"\n");
  // Climbs out of dialogue and into search, so the allowed tree also holds a relative path that
  // must pass.
  writeFile(dir, "src/dialogue/dialogue.hpp", "#include \"../search/keywords.hpp\"\n");
  writeFile(dir, "src/search/keywords.hpp", "#include \"index/record.hpp\"\n");
  // Startup includes both batch and dialogue: the two may not include each other, but a folder
  // above may include both.
  writeFile(dir, "src/startup/main.cpp",
            "#include \"batch/batch.hpp\"\n#include \"dialogue/dialogue.hpp\"\n");
}

TEST(CheckLayers, FailsOnAnIncludeSidewaysOrUpward) {
  const struct {
    const char* name;
    // Each case's file is new to the tree and replaces none of the base files, so a fault can come
    // only from the added text.
    const char* file;  // a file added to the allowed tree
    const char* text;
    const char* fault;  // "" when the tree passes
  } cases[] = {
      {"allowed", "src/present/layout.hpp", "#include \"search/keywords.hpp\"\n", ""},
      {"siblings", "src/batch/run.cpp", "#include \"dialogue/dialogue.hpp\"\n",
       "src/batch/run.cpp:1 includes dialogue/dialogue.hpp: batch may not include dialogue "
       "(sideways"},
      {"siblings by a relative path", "src/dialogue/run.cpp",
       "// the other front end\n#include \"../batch/batch.hpp\"\n",
       "src/dialogue/run.cpp:2 includes ../batch/batch.hpp: dialogue may not include batch"},
      {"upward", "src/text/fold.hpp", "#include \"index/scan.hpp\"\n",
       "src/text/fold.hpp:1 includes index/scan.hpp: text may not include index (index is above "
       "it)"},
      {"upward across a layer", "src/index/scan.hpp", "  #  include \"startup/launcher.hpp\"\n",
       "index may not include startup (startup is above it)"},
      {"a folder outside the table", "src/output/sink.cpp", "#include \"text/sjis.hpp\"\n",
       "src/output/sink.cpp: folder output is not in the table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeLayeredTree(dir);
    writeFile(dir, c.file, c.text);
    const CheckRun run = runCheck("check_layers.py", "'" + dir.path() + "'");
    // An empty fault has the terminating zero as its first character, which selects exit status 0.
    EXPECT_EQ(run.code, *c.fault ? 1 : 0) << run.out;
    // An empty string is found in any output, so for the allowed case only the exit status above
    // decides.
    EXPECT_NE(run.out.find(c.fault), std::string::npos) << run.out;
  }
}

// Here the sources stay within the rules and only the README is altered, so the failure must come
// from comparing the two tables.
TEST(CheckLayers, FailsWhenTheReadmeTableDiffers) {
  TempDir dir;
  writeLayeredTree(dir);
  std::string readme = readSource("README.md");
  // The README lets batch include its sibling.
  const std::size_t row = readme.find("\n| `batch/` | `console/`");
  ASSERT_NE(row, std::string::npos);
  // The search starts at the batch row, so an earlier mention of console is not the one changed.
  // The row then begins "| `batch/` | `dialogue/` `console/`".
  readme.insert(readme.find("`console/`", row), "`dialogue/` ");
  // Must follow writeLayeredTree, which puts the unaltered README in the same place.
  writeFile(dir, "README.md", readme);
  const CheckRun run = runCheck("check_layers.py", "'" + dir.path() + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("README.md: the Layout table lets batch include console, dialogue,"),
            std::string::npos)
      << run.out;
}

// A program whose --help lists -e/--fold, -c/--count, --color and -h/--help, and a manual page
// and a README that list the same.
const char* const kHelp =
    "Usage: prog [OPTIONS] -e KEYWORD FILE...\n"
    "       prog --help\n\n"
    "Batch search:\n"
    "  -e KEYWORD, --fold=KEYWORD\n"
    "                           a keyword, --like-this in the text\n"
    "  -c, --count              only the count\n"
    "Options:\n"
    "  --color=auto|always|never\n"
    "                           mark the keywords\n"
    "  -h, --help               this help\n\n"
    "Keys:\n"
    "  record screen            n: next\n";

// Two words here must not count as options: the one in the sentence before the first .TP, and
// --elsewhere, which has the form of an entry but stands under FILES.
const char* const kManual =
    ".TH PROG 1\n"
    ".SH OPTIONS\n"
    "Options come first; a \\-\\-word in the text is no entry.\n"
    ".TP\n"
    ".BI \"\\-e \" KEYWORD \"\\fR, \\fP\\-\\-fold=\" KEYWORD\n"
    "A keyword.\n"
    ".TP\n"
    ".BR \\-c \", \" \\-\\-count\n"
    "Only the count.\n"
    ".TP\n"
    ".BR \\-\\-color= auto | always | never\n"
    "Mark the keywords.\n"
    ".TP\n"
    ".BR \\-h \", \" \\-\\-help\n"
    "This help.\n"
    ".SH FILES\n"
    ".TP\n"
    ".B \\-\\-elsewhere\n"
    "Not an option entry.\n";

// The options are split over two tables with text between them, so reading only the first would
// lose -c and --count. The third table has another heading, and its --elsewhere must not count.
const char* const kReadme =
    "# prog\n\n"
    "| option | meaning |\n"
    "|---|---|\n"
    "| `-e KEYWORD`, `--fold=KEYWORD` | a keyword |\n"
    "| `--color=auto\\|always\\|never` | mark the keywords |\n"
    "| `-h`, `--help` | this help |\n\n"
    "More text.\n\n"
    "| option | meaning |\n"
    "|---|---|\n"
    "| `-c`, `--count` | only the count |\n\n"
    "| status | when |\n"
    "|---|---|\n"
    "| `--elsewhere` | not an option table |\n";

// Changes the first occurrence only. A missing `from` fails the test, since the unchanged text
// would leave the case without its intended difference. EXPECT is used because ASSERT cannot
// return from a function with a result.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CheckOptions, FailsOnAnOptionMissingOrUnknown) {
  const std::string help = kHelp;
  const std::string manual = kManual;
  const std::string readme = kReadme;
  const struct {
    const char* name;
    std::string help, manual, readme;
    // Each is searched for separately in the output of one run: a new --version must be reported
    // against the manual and against the README, not just at the first mismatch.
    std::vector<std::string> faults;  // none when the three agree
  } cases[] = {
      {"agreeing", help, manual, readme, {}},
      {"the manual lacks one",
       help,
       replaced(manual, ".BR \\-c \", \" \\-\\-count", ".B \\-c"),
       readme,
       {"doc/mokuji.1 (OPTIONS) lacks --count, which the program has"}},
      {"the README lacks one",
       help,
       manual,
       replaced(readme, "| `-h`, `--help` |", "| `-h` |"),
       {"README.md (option tables) lacks --help, which the program has"}},
      {"both lack a new one",
       replaced(help, "  -h, --help", "  --version                the version\n  -h, --help"),
       manual,
       readme,
       {"doc/mokuji.1 (OPTIONS) lacks --version", "README.md (option tables) lacks --version"}},
      {"the manual lists one the program lacks",
       help,
       replaced(manual, ".SH FILES", ".TP\n.B \\-\\-frobnicate\nNo such option.\n.SH FILES"),
       readme,
       {"doc/mokuji.1 (OPTIONS) lists --frobnicate, which the program does not have"}},
      {"the README lists one the program lacks",
       help,
       manual,
       replaced(readme, "| this help |\n", "| this help |\n| `-x` | no such option |\n"),
       {"README.md (option tables) lists -x, which the program does not have"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir, "prog", "#!/bin/sh\ncat <<'EOF'\n" + c.help + "EOF\n");
    // The script needs its execute bit to be run as a program.
    chmod(dir.file("prog").c_str(), 0755);
    writeFile(dir, "doc/mokuji.1", c.manual);
    writeFile(dir, "README.md", c.readme);
    const CheckRun run =
        runCheck("check_options.py", "--program '" + dir.file("prog") + "' '" + dir.path() + "'");
    EXPECT_EQ(run.code, c.faults.empty() ? 0 : 1) << run.out;
    for (const std::string& fault : c.faults) {
      EXPECT_NE(run.out.find(fault), std::string::npos) << fault << " in\n" << run.out;
    }
    if (c.faults.empty()) {
      // Agreement alone would also hold if nothing were read from any of the three, so the counts
      // are checked: -e, --fold, -c, --count, --color, -h and --help make 7. Counting --like-this
      // or --elsewhere would give 8.
      EXPECT_NE(run.out.find("7 in the program, 7 in the manual, 7 in the README"),
                std::string::npos)
          << run.out;
    }
  }
}

}  // namespace
}  // namespace mokuji
