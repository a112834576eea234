// The formats for other programs, each read back by its real consumer: CSV and TSV by Python's
// csv module and CSV by LibreOffice's import, BibTeX by bibtexparser (LaTeX decoded by pylatexenc)
// and pybtex, RIS by a reader written after the RIS tag table and checked on a hand-made file.
// The consumers and the oracle that works out what each record should say from the index files'
// bytes are in tests/e2e/consumers/. A consumer that is not installed skips its test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"
#include "platform/batch_io.hpp"
#include "search/periodicals.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::TempDir;

const std::string kConsumers = std::string(MOKUJI_SOURCE_DIR) + "/tests/e2e/consumers/";
// Debian's own Python, where Debian's packages of the consumers live.
constexpr const char* kPython = "/usr/bin/python3";

std::string sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(keywordToShiftJis(Encoding::Utf8, utf8, out)) << utf8;
  return out;
}

bool hasModules(const char* modules) {
  const std::string check = std::string(kPython) + " -c 'import " + modules + "' 2>/dev/null";
  return std::system(check.c_str()) == 0;
}

// Japanese, quotes, a backslash, LaTeX's special characters, a line feed inside a field, control
// bytes, full-width and spaced numbers, authors by every separator and a foreign name, a record
// of three fields; a second file of the same periodical whose name holds a comma and a quote;
// a name that gives no periodical. Every record holds a comma: `--exact=,` finds them all.
class Formats : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string zv;
    for (const char* line : {
             "1985,3月号,ゼンマイの話,副題,特集,47,21,岡田　隆・林 裕子／ジョン・スミス,"
             "概要の\"引用\"と\\記号",
             "１９８３,12月号,50% & {x} _ # $ ~ ^ \\ }{,,コラム,１１５,３,佐藤、鈴木，高橋/田中",
             "1987,5,短い",
             " 1988 ,6,題,,,  7 ,0,a",
         }) {
      zv += sjis(line) + "\r\n";
    }
    zv += "1986,4,two\nlines,sub\x1b[31m,\x07kind\t,1,1,x,y\r\n";
    dir.write("ZV.TXT", zv);
    dir.write("we,\"ird\" ZV.TXT", sjis("1990,1,二つ目のファイル,,,10,2,山田") + "\r\n");
    dir.write("plain.txt", sjis("2000,1,ゼンマイ,,,1,2,a,summary here") + "\r\n");
  }

  // Runs the program in the folder; its output lands in `output`.
  testing::PipedResult run(std::vector<std::string> args, const std::string& output) {
    args.insert(args.begin(), "--encoding=shift_jis");  // the formats are UTF-8 all the same
    testing::PipedResult r = testing::runPiped(
        Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()}, "");
    dir.write(output, r.out);
    return r;
  }

  // Runs a consumer script in the folder; true when it read everything back.
  bool consume(const std::string& script, const std::string& args) {
    const std::string command =
        "cd '" + dir.path() + "' && " + kPython + " " + kConsumers + script + " " + args;
    return std::system(command.c_str()) == 0;
  }

  const std::string files = "ZV.TXT 'we,\"ird\" ZV.TXT' plain.txt";
  const std::vector<std::string> fileArgs = {"ZV.TXT", "we,\"ird\" ZV.TXT", "plain.txt"};
  TempDir dir;
};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(Formats, CsvAndTsvReadBackByPythonsCsv) {
  if (!hasModules("csv")) GTEST_SKIP() << "no " << kPython;
  for (const char* dialect : {"csv", "tsv"}) {
    SCOPED_TRACE(dialect);
    for (const bool bom : {false, true}) {
      std::vector<std::string> args = {std::string("--format=") + dialect, "--exact=,"};
      if (bom) args.push_back("--bom");
      const testing::PipedResult r = run(with(args, fileArgs), "out");
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind("\xEF\xBB\xBF", 0) == 0, bom);
      EXPECT_TRUE(consume("read_table.py", std::string(dialect) + " out " + files));
    }
  }
  // One header for the whole run, alone when nothing matched.
  const testing::PipedResult none =
      run({"--format=csv", "-e", "ありません", "ZV.TXT", "plain.txt"}, "n");
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out,
            "file,periodical,line,year,issue,title,subtitle,kind,first_page,pages,author,summary,"
            "year_number,first_page_number,pages_number\r\n");
}

TEST_F(Formats, CsvOpensInLibreOfficeWithEveryFieldInItsColumn) {
  if (std::system("command -v soffice > /dev/null") != 0 || !hasModules("openpyxl")) {
    GTEST_SKIP() << "no soffice (libreoffice-calc-nogui) or python3-openpyxl";
  }
  ASSERT_EQ(run(with({"--format=csv", "--exact=,"}, fileArgs), "hits.csv").code, 0);
  // Separator 44 (comma), text delimiter 34 ("), character set 76 (UTF-8), from row 1. A profile
  // of its own, so that no other soffice on the machine is asked to do it.
  const std::string convert = "cd '" + dir.path() + "' && soffice -env:UserInstallation=file://" +
                              dir.path() +
                              "/profile --headless --infilter=CSV:44,34,76,1 --convert-to xlsx "
                              "hits.csv > soffice.log 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0) << dir.read("soffice.log");
  EXPECT_TRUE(consume("read_sheet.py", "hits.xlsx " + files));
}

TEST_F(Formats, BibtexReadsBackByBibtexparserAndPybtex) {
  if (!hasModules("bibtexparser, pybtex, pylatexenc")) {
    GTEST_SKIP() << "no python3-bibtexparser, python3-pybtex or python3-pylatexenc";
  }
  const testing::PipedResult r = run(with({"--format=bibtex", "--exact=,"}, fileArgs), "out.bib");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(consume("read_bibtex.py", "out.bib " + files));
  // Stable keys, each name braced whole, the pages from first page and count.
  EXPECT_NE(r.out.find("@article{ZV1985-1,\n  author = {{岡田　隆} and {林 裕子} and "
                       "{ジョン・スミス}},\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  pages = {47--67},\n"), std::string::npos);
  EXPECT_NE(r.out.find("@article{ZV1990-1-2,"), std::string::npos) << "the second ZV file";
  EXPECT_NE(r.out.find("@article{MJ2000-1,"), std::string::npos);
}

TEST_F(Formats, RisReadsBackByAReaderOfTheTagTable) {
  if (!hasModules("re")) GTEST_SKIP() << "no " << kPython;
  ASSERT_TRUE(consume("read_ris.py", "--self-test " + kConsumers + "fixture.ris bad.ris"));
  const testing::PipedResult r = run(with({"--format=ris", "--exact=,"}, fileArgs), "out.ris");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(consume("read_ris.py", "out.ris " + files));
  EXPECT_NE(r.out.find("TY  - JOUR\r\nID  - ZV1985-1\r\nTI  - ゼンマイの話: 副題\r\n"),
            std::string::npos)
      << r.out;
}

// A file name is data: its control bytes are stand-ins in the line format's and the count's
// "FILE:" and in the record format's file line, never sent to the terminal.
TEST_F(Formats, FileNamesAreData) {
  const std::string name =
      "a\x1b[2J\x07"
      "b ZV.TXT";
  dir.write(name, sjis("1990,1,題,,,1,2,x") + "\r\n");
  const std::string shown = "a?[2J?b ZV.TXT";
  EXPECT_EQ(run({"-H", "--exact=,", name}, "o").out, shown + ":1990,1,\x91\xe8,,,1,2,x\n");
  EXPECT_EQ(run({"-c", "-H", "--exact=,", name}, "o").out, shown + ":1\n");
  const std::string record = run({"--format=record", "-H", "--exact=,", name}, "o").out;
  EXPECT_EQ(record.substr(0, record.find('\n') + 1),
            std::string(msg::kLabelFile) + shown + std::string(msg::kFilePeriodicalGap) +
                std::string(periodicalTitle(periodical(1))) + "\n");
}

}  // namespace
}  // namespace mokuji
