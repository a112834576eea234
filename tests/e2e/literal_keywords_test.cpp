// With --literal-keywords the program is what it was before the keyword syntax: every end-to-end
// test written for it passes unchanged when the program runs with the option. This test runs
// them again, in a child run of this test program that puts the option before every invocation's
// own; the tests of the syntax itself (query_test.cpp, and index_encodings_query_test.cpp over
// the index files' twins) and this one are left out. The one earlier
// test that added a keyword after a full table is the benchmark's session (bench/), whose count
// changes as the cap says.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.hpp"

extern char** environ;

namespace mokuji {
namespace {

// The end-to-end tests of this program that were written without the syntax in mind.
std::string earlierEndToEndTests() {
  std::string filter;
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      const std::string file = test.file();
      if (file.find("/tests/e2e/") == std::string::npos ||
          file.find("/tests/e2e/query_test.cpp") != std::string::npos ||
          file.find("/tests/e2e/index_encodings_query_test.cpp") != std::string::npos ||
          file.find("/tests/e2e/literal_keywords_test.cpp") != std::string::npos) {
        continue;
      }
      if (!filter.empty()) filter += ':';
      filter += std::string(suite.name()) + "." + test.name();
    }
  }
  return filter;
}

// The tests are run in a few shards of their own, side by side as the suite runs.
constexpr int kShards = 6;

class LiteralKeywords : public ::testing::TestWithParam<int> {};

// Runs this test program over the tests of `filter` (in shard `shard` of kShards, or all of them
// when shard is negative) with the option put before every invocation's own; its output goes to
// `log`. Whether every test passed.
bool runAgainLiterally(const std::string& filter, int shard, const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.rfind("GTEST_", 0) != 0) env.emplace_back(entry);
  }
  env.push_back(std::string(testing::kExtraOptionsVariable) + "=--literal-keywords");
  if (shard >= 0) {
    env.push_back("GTEST_TOTAL_SHARDS=" + std::to_string(kShards));
    env.push_back("GTEST_SHARD_INDEX=" + std::to_string(shard));
  }
  const std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter,
                                         "--gtest_brief=1"};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tests a run's log names as failed ("[  FAILED  ] Suite.Test (12 ms)"), as a filter.
std::string failedIn(const std::string& log) {
  static const std::regex failed(R"(\[  FAILED  \] ([A-Za-z0-9_/]+\.[A-Za-z0-9_/]+) \()");
  std::string filter;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), failed); it != std::sregex_iterator();
       ++it) {
    if (!filter.empty()) filter += ':';
    filter += (*it)[1].str();
  }
  return filter;
}

TEST_P(LiteralKeywords, EveryEarlierEndToEndTestPassesWithTheSyntaxOff) {
  if (getenv(testing::kExtraOptionsVariable) != nullptr) GTEST_SKIP() << "inside the run again";
  const std::string filter = earlierEndToEndTests();
  ASSERT_GT(std::count(filter.begin(), filter.end(), ':'), 40) << filter;
  testing::TempDir dir;
  if (runAgainLiterally(filter, GetParam(), dir.file("log"))) return;
  // These tests run a second time beside the whole suite, and some of them wait on the clock: a
  // test that failed is given one more run of its own before its failure counts.
  const std::string first = dir.read("log");
  const std::string failed = failedIn(first);
  ASSERT_FALSE(failed.empty()) << first;
  EXPECT_TRUE(runAgainLiterally(failed, -1, dir.file("again"))) << first << dir.read("again");
}

INSTANTIATE_TEST_SUITE_P(Shards, LiteralKeywords, ::testing::Range(0, kShards));

}  // namespace
}  // namespace mokuji
