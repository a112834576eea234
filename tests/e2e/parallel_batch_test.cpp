// The batch search with several workers, held to the search of one file after the other: the
// same standard output, standard error and status in every format over many files of random
// sizes with files that fail among them (also when the waiting output is past the memory it may
// take, with a temporary folder and without one, and when standard output fails); and, with
// workers running, a signal that ends the run and a reader that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::TempDir;

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program with standard output and standard error to files (so that neither is ever a
// reader that waits) or standard output to `outPath` when given (/dev/full), and no input.
Ran runToFiles(const TempDir& dir, std::vector<std::string> args,
               std::vector<std::string> env = {"LC_ALL=C"}, const char* outPath = nullptr) {
  const std::string outName = dir.file("out.bin");
  const std::string errName = dir.file("err.bin");
  const int out = open(outPath != nullptr ? outPath : outName.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Ran ran;
  if (out < 0 || err < 0 || in < 0) return ran;
  const pid_t pid =
      testing::spawn(Invocation{std::move(args), std::move(env), dir.path()}, in, out, err);
  close(out);
  close(err);
  close(in);
  ran.code = testing::exitCode(testing::waitForExit(pid, 60000));
  if (outPath == nullptr) ran.out = dir.read("out.bin");
  ran.err = dir.read("err.bin");
  return ran;
}

void expectSame(const Ran& one, const Ran& many) {
  EXPECT_EQ(many.code, one.code);
  EXPECT_EQ(many.err, one.err);
  EXPECT_EQ(many.out.size(), one.out.size());
  EXPECT_TRUE(many.out == one.out) << "the output differs (or its order)";
}

// Forty files: a few large ones first (so that the small ones after them finish long before
// their turn), random sizes after them, empty ones, a missing file, a folder and a file that
// cannot be read among them, and the keyword in some files and not in others.
class ParallelBatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    files_ = new std::vector<std::string>;
    std::mt19937 random(2025);
    for (int i = 0; i < 40; ++i) {
      const std::string name = "f" + std::to_string(i) + (i % 5 == 0 ? ".TXT" : "ZV.TXT");
      std::string contents;
      if (i % 13 != 7) {
        const unsigned records = i < 3 ? 20000 : static_cast<unsigned>(random() % 3000);
        const unsigned planted = i % 4 == 1 ? 0 : records / (1 + random() % 20);
        contents = testing::generateIndex(
            "--periodical=ZV --records=" + std::to_string(records) +
            " --seed=" + std::to_string(i + 1) +
            (planted > 0 ? " --plant-hex=835B8393837D8343:" + std::to_string(planted) : ""));
      }
      dir_->write(name, contents);
      files_->push_back(name);
    }
    files_->insert(files_->begin() + 12, "missing.TXT");
    mkdir(dir_->file("folder").c_str(), 0700);
    files_->insert(files_->begin() + 20, "folder");
    dir_->write("locked.TXT", "HIT\r\n");
    chmod(dir_->file("locked.TXT").c_str(), 0);
    files_->insert(files_->begin() + 30, "locked.TXT");
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete files_;
  }

  static std::vector<std::string> args(int workers, std::vector<std::string> options) {
    std::vector<std::string> all = {"-j", std::to_string(workers)};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), files_->begin(), files_->end());
    return all;
  }

  static TempDir* dir_;
  static std::vector<std::string>* files_;
};

TempDir* ParallelBatch::dir_ = nullptr;
std::vector<std::string>* ParallelBatch::files_ = nullptr;

const char* const kKeyword = "\x83\x5b\x83\x93\x83\x7d\x83\x43";  // センマイ (planted)

TEST_F(ParallelBatch, EveryFormatIsByteForByteTheSearchOfOneFileAfterTheOther) {
  const std::vector<std::vector<std::string>> runs = {
      {"--encoding=shift_jis", "-e", kKeyword},
      {"--encoding=utf-8", "-e", "\xe3\x82\xbb\xe3\x83\xb3"},  // セン, common
      {"--encoding=shift_jis", "--color=always", "-e", kKeyword},
      {"--encoding=shift_jis", "--no-filename", "--exact=" + std::string(kKeyword)},
      {"--encoding=shift_jis", "-c", "-e", kKeyword},
      {"--encoding=shift_jis", "-c", "-e", "nowhere at all"},
      {"--encoding=euc-jp", "--format=record", "-e", "cpu"},
      {"--format=json", "-e", "cpu"},
      {"--format=csv", "--bom", "-e", "cpu"},
      {"--format=tsv", "-e", "cpu"},
      {"--format=bibtex", "-e", "cpu"},
      {"--format=ris", "-e", "cpu"},
  };
  for (const std::vector<std::string>& options : runs) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const Ran one = runToFiles(*dir_, args(1, options));
    EXPECT_EQ(one.code, 2);  // the files that fail
    EXPECT_NE(one.err.find("missing.TXT"), std::string::npos);
    for (const int workers : {3, 8}) {
      SCOPED_TRACE(workers);
      expectSame(one, runToFiles(*dir_, args(workers, options)));
    }
  }
}

// Output far past the memory the waiting files may take: it waits in a temporary file, or where
// there is no temporary folder, the workers wait for their turns; the bytes are the same.
TEST_F(ParallelBatch, OutputPastTheMemoryItMayTakeWaitsInAFileOrForItsTurn) {
  const std::vector<std::string> options = {"--format=json", "--exact=,"};
  const Ran one = runToFiles(*dir_, args(1, options));
  ASSERT_GT(one.out.size(), 8u * 1024 * 1024);
  expectSame(one, runToFiles(*dir_, args(2, options)));
  expectSame(one, runToFiles(*dir_, args(8, options),
                             {"LC_ALL=C", "TMPDIR=" + dir_->file("no such folder")}));
}

// A standard output that takes nothing (a full disk): the same error lines and status.
TEST_F(ParallelBatch, AFailingStandardOutputEndsTheRunAsWithOneWorker) {
  const std::vector<std::string> options = {"--encoding=shift_jis", "-e", kKeyword};
  const Ran one = runToFiles(*dir_, args(1, options), {"LC_ALL=C"}, "/dev/full");
  EXPECT_EQ(one.code, 2);
  EXPECT_NE(one.err.find("standard output: No space left on device"), std::string::npos);
  for (const int workers : {2, 8}) {
    SCOPED_TRACE(workers);
    expectSame(one, runToFiles(*dir_, args(workers, options), {"LC_ALL=C"}, "/dev/full"));
  }
}

// With workers running: a reader that goes away after the first line, and a signal while the
// first file's worker waits on a pipe that has given it only part of the file and the others have
// finished theirs. The run ends at once: the first file's whole lines so far, nothing of the
// files after it.
TEST_F(ParallelBatch, ASignalOrAReaderThatGoesAwayEndsTheWorkers) {
  const std::string first = dir_->read(files_->front());
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE by default");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const int err =
        open(dir_->file("err.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
      dup2(in, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      testing::execProgram(Invocation{
          args(4, {"--encoding=shift_jis", "-e", kKeyword}), {"LC_ALL=C"}, dir_->path()});
    }
    close(out[1]);
    close(err);
    close(in);
    std::string got;
    ASSERT_TRUE(testing::readFor(out[0], got, "\n", testing::kDeadlineMs));
    close(out[0]);
    EXPECT_EQ(testing::exitCode(testing::waitForExit(pid)), ignored ? 0 : 128 + SIGPIPE);
    EXPECT_EQ(dir_->read("err.bin"), "");
  }

  const std::string fifo = dir_->file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::vector<std::string> options = {"-j", "4", "--encoding=shift_jis", "-e", kKeyword, "fifo"};
    options.insert(options.end(), files_->begin(), files_->end());
    const std::string outName = dir_->file("out.bin");
    const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = testing::spawn(Invocation{options, {"LC_ALL=C"}, dir_->path()}, in, out, out);
    close(out);
    close(in);
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    testing::writeAllTo(writer, std::string_view(first).substr(0, first.size() / 2));
    usleep(300 * 1000);  // the other workers finish their files meanwhile
    kill(pid, sig);
    EXPECT_EQ(testing::exitCode(testing::waitForExit(pid, 1000)), 128 + sig);
    close(writer);
    const std::string got = dir_->read("out.bin");
    EXPECT_TRUE(got.empty() || got.back() == '\n') << "a partial line";
    // Every line is one of the first file's (the FIFO's) hits.
    for (std::size_t at = 0, lf; (lf = got.find('\n', at)) != std::string::npos; at = lf + 1) {
      ASSERT_EQ(got.compare(at, 5, "fifo:"), 0) << got.substr(at, lf - at);
    }
  }
}

}  // namespace
}  // namespace mokuji
