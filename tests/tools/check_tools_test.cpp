// The checks CI runs from tools/, run on small trees in a temporary folder: the layer check must
// fail on an include between siblings and on one upward.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/temp_dir.hpp"

namespace mokuji {
namespace {

using testing::TempDir;

struct CheckRun {
  int code = -1;
  std::string out;  // standard output and error
};

CheckRun runCheck(const std::string& script, const std::string& args) {
  const std::string command =
      "python3 '" + std::string(MOKUJI_SOURCE_DIR) + "/tools/" + script + "' " + args + " 2>&1";
  CheckRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
  dir.write(name, text);
}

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
  writeFile(dir, "src/batch/batch.hpp",
            "#include \"present/layout.hpp\"\n#include \"batch.hpp\"\n");
  writeFile(dir, "src/dialogue/dialogue.hpp", "#include \"../search/keywords.hpp\"\n");
  writeFile(dir, "src/search/keywords.hpp", "#include \"index/record.hpp\"\n");
  writeFile(dir, "src/startup/main.cpp",
            "#include \"batch/batch.hpp\"\n#include \"dialogue/dialogue.hpp\"\n");
}

TEST(CheckLayers, FailsOnAnIncludeSidewaysOrUpward) {
  const struct {
    const char* name;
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
    EXPECT_EQ(run.code, *c.fault ? 1 : 0) << run.out;
    EXPECT_NE(run.out.find(c.fault), std::string::npos) << run.out;
  }
}

TEST(CheckLayers, FailsWhenTheReadmeTableDiffers) {
  TempDir dir;
  writeLayeredTree(dir);
  std::string readme = readSource("README.md");
  // The README lets batch include its sibling.
  const std::size_t row = readme.find("\n| `batch/` | `console/`");
  ASSERT_NE(row, std::string::npos);
  readme.insert(readme.find("`console/`", row), "`dialogue/` ");
  writeFile(dir, "README.md", readme);
  const CheckRun run = runCheck("check_layers.py", "'" + dir.path() + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("README.md: the Layout table lets batch include console, dialogue,"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace mokuji
