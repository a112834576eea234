// Whole searches with the real program: scripted sessions through a pipe and in a pseudo-terminal,
// printing to a file and to commands, and the bad inputs a user or a file can bring.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <string>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PipedProgram;
using testing::PipedResult;
using testing::PtySession;
using testing::runPiped;
using testing::TempDir;

std::string str(std::string_view text) { return std::string(text); }

int occurrences(std::string_view text, std::string_view part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Three records of periodical 2. コンピュータ stands in two written forms, "apple" in two cases.
const std::string kIndex =
    "1990,4,\x83R\x83\x93\x83s\x83\x85\x81[\x83^ apple,sub,kind,12,4,Sato\r\n"
    "1991,5,\xba\xdd\xcb\xdf\xad\xb0\xc0 APPLE,sub,kind,30,2,Suzuki\r\n"
    "1992,6,$5 pear,sub,kind,7,1,Tanaka\r\n";
const std::string kComputerSjis = "\x83R\x83\x93\x83s\x83\x85\x81[\x83^";
const std::string kComputerUtf8 = "コンピュータ";

class Session : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("MK.TXT", kIndex); }

  Invocation invocation(std::vector<std::string> args) {
    return Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()};
  }
  PipedResult runSjis(std::vector<std::string> args, std::string_view keys) {
    args.insert(args.begin(), "--encoding=shift_jis");
    return runPiped(invocation(std::move(args)), keys);
  }

  TempDir dir;
};

std::string countScreen(const char* digits) {
  return str(msg::kResultHead) + digits + str(msg::kResultTail);
}

// A whole search by pipe: keyword, count, browse forward and back, leave with 78.
TEST_F(Session, AWholeSearchThroughAPipeEndsWithSeventyEight) {
  const PipedResult run =
      runSjis({"MK.TXT", "/n"}, "t" + kComputerSjis + "\r\rnbe\rapple\rne" + "n");
  EXPECT_EQ(run.code, 78);
  EXPECT_NE(run.out.find(countScreen("\x82\x51")), std::string::npos);  // ２
  EXPECT_EQ(occurrences(run.out, msg::kFirstRecordWarning), 0);
  EXPECT_EQ(occurrences(run.out, msg::kAgainQuestion), 2);
  EXPECT_NE(run.out.find("Suzuki"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST_F(Session, ExactAndFoldedSearchesCountDifferently) {
  const PipedResult exact = runSjis({"MK.TXT", "/c"}, "t" + kComputerSjis + "\rn");
  EXPECT_EQ(exact.code, 3);
  EXPECT_NE(exact.out.find(countScreen("\x82\x50")), std::string::npos);  // １
  const PipedResult folded = runSjis({"MK.TXT", "/N"}, "t" + kComputerSjis + "\rn");
  EXPECT_NE(folded.out.find(countScreen("\x82\x51")), std::string::npos);  // ２
}

// Japanese typed as UTF-8 in a terminal under a UTF-8 locale; the screen comes back in UTF-8.
TEST(SessionPty, JapaneseTypedAsUtf8) {
  TempDir dir;
  dir.write("MK.TXT", kIndex);
  PtySession session(Invocation{{"MK.TXT"}, {"LC_ALL=C.UTF-8", "TERM=xterm"}, dir.path()});
  ASSERT_TRUE(session.started());
  std::string got;
  ASSERT_TRUE(session.readUntil("何かキーを押して下さい", got));
  session.type("x");
  ASSERT_TRUE(session.readUntil("キーワードを入力して下さい。", got));
  session.type(kComputerUtf8);
  ASSERT_TRUE(session.readUntil(kComputerUtf8, got));  // the echo
  session.type("\r");
  ASSERT_TRUE(session.readUntil("［y(CR)/n］", got));  // the mode question
  session.type("\xef\xbd\x99\r");                      // full-width ｙ: folded
  ASSERT_TRUE(session.readUntil("検索キーワードを追加しますか", got));
  EXPECT_NE(got.find("キーワードを含むレコードは２件です。"), std::string::npos);
  session.type("\r");
  ASSERT_TRUE(session.readUntil("終了（e）", got));
  EXPECT_NE(got.find("\"" + kComputerUtf8 + "\""), std::string::npos);
  // A terminal with colour: the folded match is marked over the record's own characters.
  EXPECT_NE(got.find("メインタイトル　：　\x1b[7mコンピュータ\x1b[27m apple"), std::string::npos);
  session.type("e");
  ASSERT_TRUE(session.readUntil("もう一度検索を行ないますか", got));
  session.type("n");
  EXPECT_EQ(session.waitForEnd(), 78);
}

// The printed record, as the file receives it: the keyword line, an empty line, the labelled
// fields, two empty lines. Printing twice appends the record twice.
TEST_F(Session, PrintingToAFileWritesExactlyThePrintedRecords) {
  const PipedResult run =
      runSjis({"--printer=" + dir.file("paper.txt"), "MK.TXT", "/n"}, "tpear\r\rppen");
  EXPECT_EQ(run.code, 78);
  const std::string record = str(msg::kKeywordHeading) + "\"pear\" " + "\r\n\r\n" +
                             str(msg::kLabelYear) + "1992\r\n" + str(msg::kLabelIssue) + "6\r\n" +
                             str(msg::kLabelMainTitle) + "$5 pear\r\n" + str(msg::kLabelSubtitle) +
                             "sub\r\n" + str(msg::kLabelKind) + "kind\r\n" +
                             str(msg::kLabelFirstPage) + "7\r\n" + str(msg::kLabelPages) + "1\r\n" +
                             str(msg::kLabelAuthor) + "Tanaka\r\n" + "\r\n\r\n";
  EXPECT_EQ(dir.read("paper.txt"), record + record);
  EXPECT_EQ(occurrences(run.out, msg::kPrintFailed), 0);
}

// A command gets UTF-8 and LF line ends whatever the terminal speaks.
TEST_F(Session, APrinterCommandRunsOncePerRecordInUtf8WithLineFeeds) {
  const std::string log = dir.file("jobs.txt");
  const PipedResult run =
      runPiped(invocation({"--encoding=shift_jis", "--printer=|{ cat; echo JOB; } >> '" + log + "'",
                           "MK.TXT", "/n"}),
               "tapple\r\rpnpen");
  EXPECT_EQ(run.code, 78);
  const std::string paper = dir.read("jobs.txt");
  EXPECT_EQ(occurrences(paper, "JOB\n"), 2);
  EXPECT_EQ(occurrences(paper, "検索キーワード　：　\"apple\" \n\n"), 2);
  EXPECT_NE(paper.find("\n筆　　者　　名　：　Suzuki\n\n\nJOB\n"), std::string::npos);
  EXPECT_EQ(paper.find('\r'), std::string::npos);
}

// A printer command that fails or stops reading: the program says so and goes on.
TEST_F(Session, AFailedPrintIsSaidAndBrowsingGoesOn) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The last is a FIFO that nobody reads: the print fails at once instead of hanging.
  for (const std::string& printer :
       {std::string("--printer=|false"), std::string("--printer=|head -c 10 > /dev/null"),
        std::string("--printer=|/nonexistent/command"), "--printer=" + fifo}) {
    SCOPED_TRACE(printer);
    const PipedResult run = runSjis({printer, "MK.TXT", "/n"}, "tapple\r\rpnen");
    EXPECT_EQ(run.code, 78);
    EXPECT_EQ(occurrences(run.out, str(msg::kPrintFailed) + "\a"), 1);
    EXPECT_NE(run.out.find("Suzuki"), std::string::npos);  // the next record after the failure
  }
}

// End of input at every place where the program waits ends it at once with status 3.
TEST_F(Session, EndOfInputAtEveryPromptEndsWithThree) {
  const struct {
    const char* where;
    std::vector<std::string> args;
    std::string keys;
    std::string_view lastScreen;  // what the program wrote last before waiting
  } cases[] = {
      {"title", {"MK.TXT"}, "", msg::kTitleTail},
      {"parameter prompt", {"NOPE.DAT"}, "k", msg::kParameterPrompt},
      {"keyword", {"MK.TXT"}, "t", msg::kKeywordPrompt},
      {"mode question", {"MK.TXT"}, "tapple\r", msg::kModeQuestion},
      {"add question", {"MK.TXT", "/n"}, "tapple\r", msg::kAddQuestion},
      {"browsing", {"MK.TXT", "/n"}, "tapple\r\r", msg::kBrowseMenu},
      {"again question", {"MK.TXT", "/n"}, "tapple\r\re", msg::kAgainQuestion},
      {"bad-name key", {"MK.DAT"}, "", msg::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const auto started = std::chrono::steady_clock::now();
    const PipedResult run = runSjis(c.args, c.keys);
    EXPECT_EQ(run.code, 3);
    const std::string last = str(c.lastScreen);
    ASSERT_GE(run.out.size(), last.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
}

// Only our own cursor sequences may reach the screen: every ESC starts ED, EL or CUP.
void expectOnlyOwnEscapes(const std::string& out) {
  static const std::regex own("^\x1b\\[(2J|K|[0-9]+;[0-9]+H)");
  for (std::size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
    ASSERT_TRUE(std::regex_search(out.substr(at, 12), own)) << "at byte " << at;
  }
  for (unsigned char c : out) {
    const bool allowed = c >= 0x20 || c == '\r' || c == '\n' || c == '\a' || c == '\b' || c == 0x1b;
    ASSERT_TRUE(allowed) << "control byte " << static_cast<int>(c);
  }
}

// Random bytes as an index, searched and browsed in both modes: no crash, no stray commands.
TEST_F(Session, AGarbageFileIsSearchedAndBrowsedSafely) {
  std::mt19937 random(7);
  std::string garbage(300000, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  // Enough CRs and the keyword's byte to give records and hits.
  for (std::size_t i = 0; i < garbage.size(); i += 97) garbage[i] = '\r';
  for (std::size_t i = 40; i < garbage.size(); i += 211) garbage[i] = 'e';
  dir.write("MK.TXT", garbage);
  for (const char* mode : {"/n", "/c"}) {
    SCOPED_TRACE(mode);
    const PipedResult run = runSjis({"--printer=" + dir.file("paper"), "MK.TXT", mode},
                                    "te\r\rnnnnbbppnnnnnnnnnnnnpe\re\r\rbbnnben");
    EXPECT_EQ(run.code, 78);
    expectOnlyOwnEscapes(run.out);
  }
}

// A line of 70,000 bytes is no record; the records around it are found as usual.
TEST_F(Session, AnOverLongLineIsPassedOver) {
  const std::string longLine = "1990,1,apple" + std::string(70000, 'x') + ",s,k,1,2,a\r\n";
  dir.write("MK.TXT", kIndex + longLine + kIndex);
  const PipedResult run = runSjis({"MK.TXT", "/c"}, "tapple\rn");
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.out.find(countScreen("\x82\x51")), std::string::npos);  // ２, not ３
}

// A data file truncated or rewritten while its hits are browsed: the next record read back, or the
// next print, says that the file has changed, and the again question follows; nothing of the new
// file is shown as a hit, and nothing is printed.
TEST_F(Session, ADataFileChangedWhileBrowsing) {
  const struct {
    const char* name;
    const char* keys;  // after the change
  } cases[] = {
      {"truncated, then the next record", "n"},
      {"truncated, then a print", "p"},
      {"rewritten with the same size, then the next record", "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("MK.TXT", kIndex);
    dir.write("paper", "");
    PipedProgram program(
        invocation({"--encoding=shift_jis", "--printer=" + dir.file("paper"), "MK.TXT", "/n"}));
    std::string got;
    program.type("tsub\r\r");  // three hits; the first record on the screen
    ASSERT_TRUE(program.readUntil(msg::kBrowseMenu, got));
    if (std::string_view(c.name).starts_with("truncated")) {
      ASSERT_EQ(truncate(dir.file("MK.TXT").c_str(), 40), 0);  // within the first record
    } else {
      usleep(20 * 1000);  // a time of last change that differs from the scan's
      std::string shifted = "x" + kIndex.substr(0, kIndex.size() - 1);
      dir.write("MK.TXT", shifted);
    }
    program.type(c.keys);
    ASSERT_TRUE(program.readUntil(str(msg::kIndexChanged) + str(msg::kAgainQuestion), got));
    EXPECT_EQ(got.find("Suzuki"), std::string::npos);
    EXPECT_EQ(got.find("Tanaka"), std::string::npos);
    program.type("n");
    EXPECT_EQ(program.finish(got), 78);
    EXPECT_EQ(dir.read("paper"), "");
  }
}

// A sparse file over 4 GiB: the hit beyond 4 GiB is shown as its own record.
TEST_F(Session, AHitBeyondFourGibIsShownRight) {
  const std::string path = dir.file("MK.TXT");
  const std::uint64_t far = (std::uint64_t{1} << 32) + 12345;
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string record = "\r\n2001,1,faraway,sub,kind,1,2,Far\r\n";
  const bool written = pwrite(fd, record.data(), record.size(), static_cast<off_t>(far)) ==
                       static_cast<ssize_t>(record.size());
  close(fd);
  if (!written) GTEST_SKIP() << "no room for a sparse file here";

  PipedProgram program(invocation({"--encoding=shift_jis", "MK.TXT", "/c"}));
  program.type("tfaraway\r");
  std::string got;
  // The searching message stands while the 4 GiB are read, before the count comes.
  ASSERT_TRUE(program.readUntil(msg::kSearching, got));
  EXPECT_EQ(got.find(str(msg::kResultHead)), std::string::npos);
  program.type("\ren");
  EXPECT_EQ(program.finish(got, 60000), 78);
  EXPECT_NE(got.find(countScreen("\x82\x50")), std::string::npos);
  EXPECT_NE(got.find(str(msg::kLabelMainTitle) + "faraway\r\n"), std::string::npos);
  EXPECT_NE(got.find(str(msg::kLabelAuthor) + "Far\r"), std::string::npos);
}

}  // namespace
}  // namespace mokuji
