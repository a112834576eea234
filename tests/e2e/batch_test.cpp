// The real program as a batch search: the three formats byte for byte (JSON parsed back), file
// names and counts, every hit of a search beyond the dialogue's cap, standard input from a pipe
// across window edges, the exit statuses, a reader that goes away, a file that fails in the
// middle of the list, and an interrupted run that leaves only whole lines.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::TempDir;

struct BatchRun {
  int code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  bool sigpipeIgnored = false;  // as the program inherits it
  bool closeAfterFirstLine = false;
};

// Runs the program with `input` on its standard input, written while its output is read, so that
// neither side waits on a full pipe.
BatchRun runBatch(const Invocation& run, std::string_view input, RunOptions options = {}) {
  int in[2];
  int out[2];
  int err[2];
  BatchRun result;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  signal(SIGPIPE, SIG_IGN);  // for this process's writes to the program
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, options.sigpipeIgnored ? SIG_IGN : SIG_DFL);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    testing::execProgram(run);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int inFd = in[1];
  int outFd = out[0];
  int errFd = err[0];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((outFd >= 0 || errFd >= 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (poll(fds, 3, 1000) < 0 && errno != EINTR) break;
    if (inFd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(inFd, input.data(), input.size() < 16384 ? input.size() : 16384);
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 || input.empty()) {
        close(inFd);
        inFd = -1;
      }
    }
    for (int k : {1, 2}) {
      if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      std::string& into = k == 1 ? result.out : result.err;
      if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
      const bool done =
          n <= 0 || (k == 1 && options.closeAfterFirstLine && into.find('\n') != std::string::npos);
      if (done) {
        close(fds[k].fd);
        (k == 1 ? outFd : errFd) = -1;
      }
    }
  }
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) close(fd);
  }
  result.code = testing::exitCode(testing::waitForExit(pid, 20000));
  return result;
}

std::string sjis(const char* utf8) {
  std::string out;
  EXPECT_TRUE(keywordToShiftJis(Encoding::Utf8, utf8, out)) << utf8;
  return out;
}

std::string crLfLines(const std::vector<const char*>& utf8Lines) {
  std::string file;
  for (const char* line : utf8Lines) file += sjis(line) + "\r\n";
  return file;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf - start));
  }
  EXPECT_EQ(start, text.size()) << "a partial last line";
  return lines;
}

// Three small files: ZV shows the summary, MK does not (its record still has a ninth field), and a
// name without a periodical code shows it when the record has one. One ZV record holds control
// bytes, one has only three fields.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string zv =
        crLfLines({"1985,3月号,ゼンマイの話,副題,特集,12,4,山田,概要の\"引用\"と\\記号"});
    zv += "1986,4,ctl\x1b[31mred\x07,,,1,1,x," + sjis("ぜんまい") + "\r\n";
    zv += crLfLines({"1987,5,外れ,,,1,1,x,y", "1988,6,ｾﾞﾝﾏｲ"});
    dir.write("ZV.TXT", zv);
    dir.write("MK.TXT", crLfLines({"1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要"}));
    dir.write("plain.txt",
              crLfLines({"2000,1,ゼンマイ,,,1,2,a,summary here", "2001,2,ゼンマイ,,,3,4,b"}));
  }

  BatchRun run(std::vector<std::string> args, std::string_view input = {},
               RunOptions options = {}) {
    args.insert(args.begin(), "--encoding=utf-8");
    return runBatch(Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()},
                    input, options);
  }

  TempDir dir;
};

const char* const kLines =
    "ZV.TXT:1985,3月号,ゼンマイの話,副題,特集,12,4,山田,概要の\"引用\"と\\記号\n"
    "ZV.TXT:1986,4,ctl?[31mred?,,,1,1,x,ぜんまい\n"
    "ZV.TXT:1988,6,ｾﾞﾝﾏｲ\n"
    "MK.TXT:1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n"
    "plain.txt:2000,1,ゼンマイ,,,1,2,a,summary here\n"
    "plain.txt:2001,2,ゼンマイ,,,3,4,b\n";

const char* const kRecords =
    "フ　ァ　イ　ル　：　plain.txt\n"
    "検索キーワード　：　\"ゼンマイ\" \"2\" \n"
    "\n"
    "発　　行　　年　：　2000\n"
    "月　　　　　号　：　1\n"
    "メインタイトル　：　ゼンマイ\n"
    "　サブタイトル　：　\n"
    "種　　　　　類　：　\n"
    "開　始　ページ　：　1\n"
    "ペ　ー　ジ　数　：　2\n"
    "筆　　者　　名　：　a\n"
    "概　　　　　要　：  summary here\n"
    "\n"
    "\n"
    "検索キーワード　：　\"ゼンマイ\" \"2\" \n"
    "\n"
    "発　　行　　年　：　2001\n"
    "月　　　　　号　：　2\n"
    "メインタイトル　：　ゼンマイ\n"
    "　サブタイトル　：　\n"
    "種　　　　　類　：　\n"
    "開　始　ページ　：　3\n"
    "ペ　ー　ジ　数　：　4\n"
    "筆　　者　　名　：　b\n"
    "\n"
    "\n"
    "フ　ァ　イ　ル　：　MK.TXT　ミケルナ　総目次\n"
    "検索キーワード　：　\"ゼンマイ\" \"2\" \n"
    "\n"
    "発　　行　　年　：　1990\n"
    "月　　　　　号　：　4\n"
    "メインタイトル　：　ぜんまい時計\n"
    "　サブタイトル　：　\n"
    "種　　　　　類　：　記事\n"
    "開　始　ページ　：　30\n"
    "ペ　ー　ジ　数　：　2\n"
    "筆　　者　　名　：　鈴木\n"
    "\n"
    "\n";

const char* const kJson =
    "{\"file\":\"ZV.TXT\",\"periodical\":\"ZV\",\"periodical_title\":\"ゾヴェルカ\",\"line\":1,"
    "\"offset\":0,\"year\":\"1985\",\"issue\":\"3月号\","
    "\"title\":\"ゼンマイの話\",\"subtitle\":\"副題\",\"kind\":\"特集\",\"first_page\":\"12\","
    "\"pages\":\"4\",\"author\":\"山田\",\"summary\":\"概要の\\\"引用\\\"と\\\\記号\","
    "\"year_number\":1985,\"first_page_number\":12,\"pages_number\":4}\n"
    "{\"file\":\"ZV.TXT\",\"periodical\":\"ZV\",\"periodical_title\":\"ゾヴェルカ\",\"line\":2,"
    "\"offset\":65,\"year\":\"1986\",\"issue\":\"4\","
    "\"title\":\"ctl?[31mred\\u0007\",\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"1\","
    "\"pages\":\"1\",\"author\":\"x\",\"summary\":\"ぜんまい\",\"year_number\":1986,"
    "\"first_page_number\":1,\"pages_number\":1}\n"
    "{\"file\":\"ZV.TXT\",\"periodical\":\"ZV\",\"periodical_title\":\"ゾヴェルカ\",\"line\":4,"
    "\"offset\":126,\"year\":\"1988\",\"issue\":\"6\","
    "\"title\":\"ｾﾞﾝﾏｲ\",\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"\",\"pages\":\"\","
    "\"author\":\"\",\"year_number\":1988,\"first_page_number\":null,\"pages_number\":null}\n"
    "{\"file\":\"MK.TXT\",\"periodical\":\"MK\",\"periodical_title\":\"ミケルナ\",\"line\":1,"
    "\"offset\":0,\"year\":\"1990\",\"issue\":\"4\","
    "\"title\":\"ぜんまい時計\",\"subtitle\":\"\",\"kind\":\"記事\",\"first_page\":\"30\","
    "\"pages\":\"2\",\"author\":\"鈴木\",\"summary\":\"MKの概要\",\"year_number\":1990,"
    "\"first_page_number\":30,\"pages_number\":2}\n"
    "{\"file\":\"plain.txt\",\"periodical\":null,\"periodical_title\":null,\"line\":1,\"offset\":0,"
    "\"year\":\"2000\",\"issue\":\"1\","
    "\"title\":\"ゼンマイ\",\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"1\",\"pages\":\"2\","
    "\"author\":\"a\",\"summary\":\"summary here\",\"year_number\":2000,"
    "\"first_page_number\":1,\"pages_number\":2}\n"
    "{\"file\":\"plain.txt\",\"periodical\":null,\"periodical_title\":null,\"line\":2,\"offset\":"
    "38,\"year\":\"2001\",\"issue\":\"2\","
    "\"title\":\"ゼンマイ\",\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"3\",\"pages\":\"4\","
    "\"author\":\"b\",\"year_number\":2001,\"first_page_number\":3,\"pages_number\":4}\n";

TEST_F(Batch, FormatsNamesAndCountsByteForByte) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-e", "ぜんまい", "ZV.TXT", "MK.TXT", "plain.txt"}, kLines},
      {{"--format=line", "-e", "ぜんまい", "MK.TXT"},
       "1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n"},
      {{"-H", "-e", "ぜんまい", "MK.TXT"}, "MK.TXT:1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n"},
      {{"--with-filename", "--exact=鈴木", "MK.TXT"},
       "MK.TXT:1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n"},
      {{"--no-filename", "--fold=SUMMARY", "MK.TXT", "plain.txt"},
       "2000,1,ゼンマイ,,,1,2,a,summary here\n"},
      {{"--format=record", "-e", "ゼンマイ", "--exact=2", "plain.txt", "MK.TXT"}, kRecords},
      {{"--format=json", "-e", "ぜんまい", "ZV.TXT", "MK.TXT", "plain.txt"}, kJson},
      {{"-c", "-e", "ぜんまい", "ZV.TXT", "MK.TXT", "plain.txt"},
       "ZV.TXT:3\nMK.TXT:1\nplain.txt:2\n"},
      {{"--count", "-e", "ぜんまい", "-e", "時計", "ZV.TXT", "MK.TXT"}, "ZV.TXT:0\nMK.TXT:1\n"},
      {{"--count", "--format=json", "-e", "ぜんまい", "ZV.TXT"}, "3\n"},
      {{"-c", "--no-filename", "-e", "ぜんまい", "ZV.TXT", "MK.TXT"}, "3\n1\n"},
      // Colour marks the record's own characters that a folded keyword of another width matched;
      // touching matches make one mark; the printed layout never gets any.
      {{"--color=always", "-e", "ｾﾞﾝﾏｲ", "MK.TXT"},
       "1990,4,\x1b[7mぜんまい\x1b[27m時計,,記事,30,2,鈴木,MKの概要\n"},
      {{"--color=always", "-e", "時計", "--exact=ぜんまい", "MK.TXT"},
       "1990,4,\x1b[7mぜんまい時計\x1b[27m,,記事,30,2,鈴木,MKの概要\n"},
      {{"--color=never", "-e", "ぜんまい", "MK.TXT"},
       "1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n"},
      {{"--color=always", "--format=record", "-e", "ゼンマイ", "--exact=2", "plain.txt", "MK.TXT"},
       kRecords},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const BatchRun r = run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
  }
}

// The fields of a row or object are translated together where that gives what each field's own
// translation gives: a comma after an odd run of lead bytes stays in its field (and is quoted in
// CSV); a lead byte before a separating comma, or at the record's end, is the stand-in; what
// follows the ninth field belongs to none.
TEST_F(Batch, LeadBytesBeforeCommasInTheFormats) {
  dir.write("lead.txt",
            "1985,A\x81,B,t,,,1,2,au\r\n1986,A\x81\xFD,t2,,,3,4,bu\r\n1987,\xFD,x,,,5,6,cu\xFD\r\n"
            "1988,1,t,s,k,7,8,du,sum,extra,more\r\n");
  const std::string json = "{\"file\":\"lead.txt\",\"periodical\":null,\"periodical_title\":null,";
  const struct {
    const char* format;
    std::string out;
  } cases[] = {
      {"json",
       json +
           "\"line\":1,\"offset\":0,\"year\":\"1985\",\"issue\":\"A?,B\",\"title\":\"t\","
           "\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"1\",\"pages\":\"2\",\"author\":\"au\","
           "\"year_number\":1985,\"first_page_number\":1,\"pages_number\":2}\n" +
           json +
           "\"line\":2,\"offset\":22,\"year\":\"1986\",\"issue\":\"A??\",\"title\":\"t2\","
           "\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"3\",\"pages\":\"4\","
           "\"author\":\"bu\",\"year_number\":1986,\"first_page_number\":3,\"pages_number\":4}\n" +
           json +
           "\"line\":3,\"offset\":44,\"year\":\"1987\",\"issue\":\"?,x\",\"title\":\"\","
           "\"subtitle\":\"\",\"kind\":\"5\",\"first_page\":\"6\",\"pages\":\"cu?\","
           "\"author\":\"\",\"year_number\":1987,\"first_page_number\":6,\"pages_number\":null}\n" +
           json +
           "\"line\":4,\"offset\":64,\"year\":\"1988\",\"issue\":\"1\",\"title\":\"t\","
           "\"subtitle\":\"s\",\"kind\":\"k\",\"first_page\":\"7\",\"pages\":\"8\","
           "\"author\":\"du\",\"summary\":\"sum\",\"year_number\":1988,\"first_page_number\":7,"
           "\"pages_number\":8}\n"},
      {"csv",
       "file,periodical,line,year,issue,title,subtitle,kind,first_page,pages,author,summary,"
       "year_number,first_page_number,pages_number\r\n"
       "lead.txt,,1,1985,\"A?,B\",t,,,1,2,au,,1985,1,2\r\n"
       "lead.txt,,2,1986,A??,t2,,,3,4,bu,,1986,3,4\r\n"
       "lead.txt,,3,1987,\"?,x\",,,5,6,cu?,,,1987,6,\r\n"
       "lead.txt,,4,1988,1,t,s,k,7,8,du,sum,1988,7,8\r\n"},
      {"tsv",
       "file\tperiodical\tline\tyear\tissue\ttitle\tsubtitle\tkind\tfirst_page\tpages\tauthor\t"
       "summary\tyear_number\tfirst_page_number\tpages_number\n"
       "lead.txt\t\t1\t1985\tA?,B\tt\t\t\t1\t2\tau\t\t1985\t1\t2\n"
       "lead.txt\t\t2\t1986\tA??\tt2\t\t\t3\t4\tbu\t\t1986\t3\t4\n"
       "lead.txt\t\t3\t1987\t?,x\t\t\t5\t6\tcu?\t\t\t1987\t6\t\n"
       "lead.txt\t\t4\t1988\t1\tt\ts\tk\t7\t8\tdu\tsum\t1988\t7\t8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const BatchRun r = run({std::string("--format=") + c.format, "--exact=u", "lead.txt"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, 0);
  }
}

// A line feed inside a field starts a line of the file as grep counts them: the JSON line number
// is the file's, the offset that of the record's first byte after the LF that ends the line before.
TEST_F(Batch, JsonLineNumbersCountTheFilesLineFeeds) {
  dir.write("lf.txt", "1,2,a\nb,x\r\n3,4,x\r\n");
  const BatchRun r = run({"--format=json", "--exact=x", "lf.txt"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"line\":1,\"offset\":0,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"line\":3,\"offset\":11,"), std::string::npos) << r.out;
}

// Each JSON line parses as an object whose offset is the start of its line in the file and whose
// line number counts the lines before it.
TEST_F(Batch, JsonParsesBackAndPointsAtItsLines) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  const BatchRun r = run({"--format=json", "-e", "ぜんまい", "ZV.TXT", "MK.TXT", "plain.txt"});
  ASSERT_EQ(r.code, 0);
  dir.write("hits.jsonl", r.out);
  const std::string check = "cd '" + dir.path() + "' && python3 -c '" + R"(
import json, sys
keys = ["file", "periodical", "periodical_title", "line", "offset", "year", "issue", "title", "subtitle", "kind", "first_page",
        "pages", "author"]
n = 0
for text in open("hits.jsonl", encoding="utf-8"):
    hit = json.loads(text)
    assert list(hit)[:len(keys)] == keys, hit
    data = open(hit["file"], "rb").read()
    at = hit["offset"]
    assert at == 0 or data[at - 1:at] == b"\n", hit
    assert data[:at].count(b"\n") + 1 == hit["line"], hit
    line = data[at:data.index(b"\r", at)].decode("cp932")
    assert line.startswith(hit["year"] + "," + hit["issue"] + ","), (line, hit)
    assert ("summary" in hit) == (line.count(",") >= 8), hit
    n += 1
sys.exit(0 if n == 6 else 1)
)" + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(Batch, ExitStatuses) {
  dir.write("long.txt", "");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;  // a part of standard error
  } cases[] = {
      {{"-e", "ぜんまい", "ZV.TXT"}, 0, ""},
      {{"-e", "ありません", "ZV.TXT", "MK.TXT"}, 1, ""},
      {{"-e", "ぜんまい", "--", "ZV.TXT"}, 0, ""},
      {{"--frobnicate", "-e", "x", "ZV.TXT"}, 2, "unknown option '--frobnicate'"},
      {{"--format=xml", "-e", "x", "ZV.TXT"},
       2,
       "--format takes line, record, json, csv, tsv, bibtex or ris"},
      {{"-e"}, 2, "-e takes a keyword"},
      {{"-e", "x"}, 2, "needs at least one FILE"},
      {{"-e", "", "ZV.TXT"}, 2, "keyword '': empty"},
      {{"--exact=", "ZV.TXT"}, 2, "keyword '': empty"},
      {{"-e", "あいうえおかきくけこさ", "ZV.TXT"}, 2, "longer than 20 bytes"},
      // A character Shift-JIS cannot hold is a keyword that a Shift-JIS file does not hold.
      {{"-e", "\xF0\x9F\x98\x80", "ZV.TXT"}, 1, ""},
      {{"-e", "\xFF", "ZV.TXT"}, 2, "not text in the terminal's encoding"},
      {{"--periodical=XX", "-e", "x", "ZV.TXT"}, 2, "--periodical takes ZV, MK, PW, DG or OM"},
      {{"--index-encoding=latin1", "-e", "x", "ZV.TXT"}, 2, "--index-encoding takes auto"},
      {{"-e", "a", "-e", "b", "-e", "c", "-e", "d", "-e", "e", "-e", "f", "-e", "g", "ZV.TXT"},
       2,
       "at most 6 keywords"},
      {{"-c", "ZV.TXT"}, 2, "need a keyword"},
      {{"--format=json", "ZV.TXT"}, 2, "need a keyword"},
      {{"--printer=out.txt", "-e", "x", "ZV.TXT"},
       2,
       "takes the --printer options only with --print"},
      {{"-e", "x", "--printer-encoding=utf-8", "ZV.TXT"}, 2, "--printer options"},
      {{"-e", "ぜんまい", "nope.TXT", "ZV.TXT"}, 2, "mokuji: nope.TXT: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const BatchRun r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    if (c.code == 2 && c.args.back() == "ZV.TXT" && c.args.front() != "-e") {
      EXPECT_EQ(r.out, "") << "a usage error searches nothing";
    }
  }
  // The twenty bytes the dialogue allows are taken.
  EXPECT_EQ(run({"-e", "あいうえおかきくけこ", "ZV.TXT"}).code, 1);
  // Words after the first that is not an option are files, whatever they look like.
  const BatchRun r = run({"-e", "ぜんまい", "MK.TXT", "/N"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "MK.TXT:1990,4,ぜんまい時計,,記事,30,2,鈴木,MKの概要\n");
  EXPECT_NE(r.err.find("mokuji: /N: "), std::string::npos) << r.err;
}

// A directory, a file whose read fails and a missing file between good ones: the good ones are
// searched whole and in order, each bad one named on standard error, and the status is 2.
TEST_F(Batch, AFileThatFailsInTheMiddleLeavesTheOthersSearched) {
  std::filesystem::create_directory(dir.file("sub"));
  const BatchRun lines =
      run({"-e", "ぜんまい", "ZV.TXT", "sub", "/proc/self/mem", "nope.TXT", "plain.txt"});
  EXPECT_EQ(lines.code, 2);
  EXPECT_EQ(lines.out,
            "ZV.TXT:1985,3月号,ゼンマイの話,副題,特集,12,4,山田,概要の\"引用\"と\\記号\n"
            "ZV.TXT:1986,4,ctl?[31mred?,,,1,1,x,ぜんまい\n"
            "ZV.TXT:1988,6,ｾﾞﾝﾏｲ\n"
            "plain.txt:2000,1,ゼンマイ,,,1,2,a,summary here\n"
            "plain.txt:2001,2,ゼンマイ,,,3,4,b\n");
  EXPECT_EQ(lines.err,
            "mokuji: sub: Is a directory\n"
            "mokuji: /proc/self/mem: cannot be read to the end\n"
            "mokuji: nope.TXT: No such file or directory\n");

  const BatchRun counts = run({"-c", "-e", "ぜんまい", "sub", "ZV.TXT", "nope.TXT", "MK.TXT"});
  EXPECT_EQ(counts.code, 2);
  EXPECT_EQ(counts.out, "ZV.TXT:3\nMK.TXT:1\n");
}

// Records too long for a window are passed over, whether the file is read by position or from a
// pipe, and the line numbers and offsets of the hits behind them still count them.
TEST_F(Batch, OverLongRecordsArePassedOverAlikeFromAFileAndAPipe) {
  const std::string file = "1990,a,b\r\n" + std::string(70000, 'x') + "hit\r\n1991,hit,z\r\n" +
                           std::string(140000, 'y') + "\r\n1992,hit\r\ntail hit";
  dir.write("long.txt", file);
  const std::string hits =
      "\"line\":3,\"offset\":70015,\"year\":\"1991\",\"issue\":\"hit\",\"title\":\"z\","
      "\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"\",\"pages\":\"\",\"author\":\"\","
      "\"year_number\":1991,\"first_page_number\":null,\"pages_number\":null}\n";
  const std::string last =
      "\"line\":5,\"offset\":210029,\"year\":\"1992\",\"issue\":\"hit\",\"title\":\"\","
      "\"subtitle\":\"\",\"kind\":\"\",\"first_page\":\"\",\"pages\":\"\",\"author\":\"\","
      "\"year_number\":1992,\"first_page_number\":null,\"pages_number\":null}\n";
  const BatchRun fromFile = run({"--format=json", "-e", "hit", "long.txt"});
  const std::string none = "\"periodical\":null,\"periodical_title\":null,";
  EXPECT_EQ(fromFile.out,
            "{\"file\":\"long.txt\"," + none + hits + "{\"file\":\"long.txt\"," + none + last);
  const BatchRun fromPipe = run({"--format=json", "-e", "hit", "-"}, file);
  EXPECT_EQ(fromPipe.out, "{\"file\":\"-\"," + none + hits + "{\"file\":\"-\"," + none + last);
  EXPECT_EQ(fromPipe.code, 0);
}

// A file in which every record holds the planted word, more records than the dialogue's table
// takes.
class BatchLarge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string file = testing::generateIndex(
        "--periodical=OM --records=12000 --seed=8 --plant-hex=835B8393837D8343:12000");
    dir_->write("OM.TXT", file);
    // Every line of the file, as the line format writes it.
    expected_ = new std::string;
    for (std::size_t start = 0, cr; (cr = file.find('\r', start)) != std::string::npos;
         start = cr + 2) {
      *expected_ += file.substr(start, cr - start) + "\n";
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete expected_;
  }

  static BatchRun run(std::vector<std::string> args, std::string_view input = {},
                      RunOptions options = {}) {
    args.insert(args.begin(), "--encoding=shift_jis");
    return runBatch(Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir_->path()},
                    input, options);
  }

  static TempDir* dir_;
  static std::string* expected_;
};

TempDir* BatchLarge::dir_ = nullptr;
std::string* BatchLarge::expected_ = nullptr;

TEST_F(BatchLarge, EveryHitBeyondTheDialoguesCapIsWritten) {
  const std::string keyword = "\x83\x5b\x83\x93\x83\x7d\x83\x43";
  const BatchRun lines = run({"-e", keyword, "OM.TXT"});
  EXPECT_EQ(lines.code, 0);
  EXPECT_EQ(lines.err, "");
  EXPECT_EQ(linesOf(lines.out).size(), 12000u);
  EXPECT_TRUE(lines.out == *expected_) << "the hits are not the file's lines";

  const BatchRun count = run({"-c", "-e", keyword, "OM.TXT"});
  EXPECT_EQ(count.out, "12000\n");
}

// `| head -1`: the reader goes away after the first line. With SIGPIPE as the shell leaves it the
// signal ends the program; with SIGPIPE ignored it ends by itself. Either way nothing is said.
TEST_F(BatchLarge, AReaderThatGoesAwayEndsTheRunQuietly) {
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE by default");
    const BatchRun r =
        run({"-e", "\x83\x5b\x83\x93\x83\x7d\x83\x43", "OM.TXT"}, {}, RunOptions{ignored, true});
    EXPECT_EQ(r.code, ignored ? 0 : 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              expected_->substr(0, expected_->find('\n') + 1));
  }
}

// A file whose records across the scan's window edges carry the keyword, read from a pipe: the
// hits are the dialogue's, at the same offsets as from the file itself.
TEST(BatchStandardInput, APipeGivesTheDialoguesHitsAcrossWindowEdges) {
  std::string file = testing::generateIndex("--periodical=PW --bytes=300K --seed=13");
  const std::vector<std::size_t> starts = testing::windowStarts(file);
  ASSERT_GE(starts.size(), 4u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    testing::overwriteAround(file, starts[i - 1] + kWindowReadBytes, "EDGE");
  }
  TempDir dir;
  dir.write("PW.TXT", file);
  std::vector<std::uint64_t> expected;
  for (const testing::Found& f : testing::dialogueAnswer(
           dir.file("PW.TXT"), {{"EDGE", MatchMode::Folded}, {",", MatchMode::Exact}})) {
    expected.push_back(f.offset + (f.offset > 0 ? 1 : 0));
  }
  ASSERT_EQ(expected.size(), starts.size() - 1);

  auto offsets = [](const std::string& json) {
    std::vector<std::uint64_t> found;
    for (const std::string& line : linesOf(json)) {
      const std::size_t at = line.find("\"offset\":");
      found.push_back(std::strtoull(line.c_str() + at + 9, nullptr, 10));
    }
    return found;
  };
  const Invocation fromPipe{
      {"--encoding=shift_jis", "--format=json", "-e", "edge", "--exact=,", "-"},
      {"LC_ALL=C"},
      dir.path()};
  const BatchRun piped = runBatch(fromPipe, file);
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(offsets(piped.out), expected);
  EXPECT_NE(piped.out.find("{\"file\":\"-\",\"periodical\":null,"), std::string::npos);

  Invocation fromFile = fromPipe;
  fromFile.args.back() = "PW.TXT";
  EXPECT_EQ(offsets(runBatch(fromFile, {}).out), expected);
}

// SIGINT or SIGTERM while the program waits on a pipe that has given it several windows: it writes
// the whole lines of the hits it has found, a beginning of the full answer, and ends by the signal.
TEST_F(BatchLarge, AnInterruptedRunLeavesOnlyWholeLines) {
  const std::string file = dir_->read("OM.TXT");
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // The output goes to a file, so that the program never waits on a reader.
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const std::string outPath = dir_->file("out.txt");
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const Invocation run{{"--encoding=shift_jis", "-e", "\x83\x5b\x83\x93\x83\x7d\x83\x43", "-"},
                         {"LC_ALL=C"},
                         dir_->path()};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      testing::execProgram(run);
    }
    close(in[0]);
    close(out);
    // Half of the file, then wait until the program has taken all of it from the pipe.
    testing::writeAllTo(in[1], std::string_view(file).substr(0, file.size() / 2));
    for (int waited = 0; waited < 10000; waited += 5) {
      int queued = 0;
      if (ioctl(in[1], FIONREAD, &queued) != 0 || queued == 0) break;
      usleep(5000);
    }
    kill(pid, sig);
    const int code = testing::exitCode(testing::waitForExit(pid));
    close(in[1]);
    EXPECT_EQ(code, 128 + sig);
    const std::string got = dir_->read("out.txt");
    EXPECT_FALSE(got.empty());
    EXPECT_TRUE(got.empty() || got.back() == '\n') << "a partial line";
    EXPECT_TRUE(expected_->compare(0, got.size(), got) == 0) << "not a beginning of the answer";
  }
}

}  // namespace
}  // namespace mokuji
