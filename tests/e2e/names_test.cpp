// What comes from outside is data: file names with OSC and CSI sequences in every batch format and
// error message, keywords and option words quoted in errors, reach the terminal with each control
// character as '?' (JSON escapes them and keeps the name exact); a keyword that ends in half a
// character is refused. And the standard descriptors as the program may be given them: closed
// ones never take an index file's place, and the batch search still reports a closed standard
// output or standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::kFixtureIndex;
using testing::TempDir;

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program with no input; `in`, `out` or `err` false closes that descriptor.
Ran run(const Invocation& invocation, bool in = true, bool out = true, bool err = true) {
  int outPipe[2];
  int errPipe[2];
  Ran result;
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid =
      testing::spawn(invocation, in ? null : -1, out ? outPipe[1] : -1, err ? errPipe[1] : -1);
  close(null);
  close(outPipe[1]);
  close(errPipe[1]);
  testing::readFor(outPipe[0], result.out, "", testing::kDeadlineMs);
  testing::readFor(errPipe[0], result.err, "", 200);
  close(outPipe[0]);
  close(errPipe[0]);
  result.code = testing::exitCode(testing::waitForExit(pid));
  return result;
}

// Whether the text holds a control character: below 0x20 (line feeds aside), DEL, or a C1
// control in UTF-8.
bool holdsControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write(kOsc, kFixtureIndex);
    dir.write(kC1, kFixtureIndex);
  }

  Invocation batch(std::vector<std::string> args) {
    args.insert(args.begin(), "--encoding=utf-8");
    return Invocation{std::move(args), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"}, dir.path()};
  }

  // OSC 52 (set the clipboard), and OSC 0 (the window title) with CSI 2 J (clear) written as C1.
  const std::string kOsc = "osc\x1b]52;c;aGk=\x07.TXT";
  const std::string kC1 =
      "title\x1b]0;T\x07\xc2\x9b"
      "2J\x7f.TXT";
  const std::string kOscShown = "osc?]52;c;aGk=?.TXT";
  const std::string kC1Shown = "title?]0;T??2J?.TXT";
  TempDir dir;
};

TEST_F(Names, EveryFormatAndErrorShowsControlsAsStandIns) {
  const std::string missing = "gone\x1b[2J.TXT";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {"line",
       {"-H", "-e", "19", kOsc, kC1},
       kOscShown + ":1990,4,",
       "mokuji: gone?[2J.TXT: No such file or directory\n"},
      {"count",
       {"-c", "-e", "19", kOsc, kC1},
       kOscShown + ":2\n" + kC1Shown + ":2\n",
       "mokuji: gone?[2J.TXT: No such file or directory\n"},
      {"record",
       {"--format=record", "-e", "19", kOsc, kC1},
       "",
       "mokuji: gone?[2J.TXT: No such file or directory\n"},
      {"json",
       {"--format=json", "-e", "19", kOsc, kC1},
       "{\"file\":\"osc\\u001b]52;c;aGk=\\u0007.TXT\"",
       "mokuji: gone?[2J.TXT: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back(missing);
    const Ran result = run(batch(args));
    EXPECT_EQ(result.code, 2);
    EXPECT_FALSE(holdsControls(result.out)) << result.out;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_EQ(result.err, c.err);
  }
  const Ran lines = run(batch({"-H", "-e", "19", kC1}));
  EXPECT_NE(lines.out.find("\n" + kC1Shown + ":1991,10,"), std::string::npos) << lines.out;
}

// JSON keeps the names exact: read back, each is the name the file has.
TEST_F(Names, JsonKeepsTheNamesExact) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  const Ran result = run(batch({"--format=json", "-e", "1990", kOsc, kC1}));
  ASSERT_EQ(result.code, 0);
  dir.write("out.json", result.out);
  dir.write("names.py",
            "import json, sys\n"
            "for line in open(sys.argv[1], encoding='utf-8'):\n"
            "    sys.stdout.buffer.write(json.loads(line)['file'].encode('utf-8', "
            "'surrogateescape') + b'\\n')\n");
  const std::string command = "cd '" + dir.path() + "' && python3 names.py out.json > names.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("names.txt"), kOsc + "\n" + kC1 + "\n");
}

// Keywords and option words quoted in an error are data too; a keyword that ends in half a
// character is refused like the half character alone.
TEST_F(Names, QuotedWordsInErrorsAndAHalfCharacterKeyword) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a keyword with a line feed",
       {"--encoding=utf-8", "-e", "x\ny", "MK.TXT"},
       "mokuji: keyword 'x?y': holds a line end\n"},
      {"a keyword with control bytes",
       {"--encoding=shift_jis", "-e", "\x1b]52;c;aGk=\x07 and more", "MK.TXT"},
       "mokuji: keyword '?]52;c;aGk=? and more': longer than 20 bytes of Shift-JIS (the "
       "dialogue's limit)\n"},
      {"an unknown option",
       {"--fo\x1b]0;T\x07"},
       "mokuji: unknown option '--fo?]0;T?' (see 'mokuji --help')\n"},
      {"a keyword ending in half a character",
       {"--encoding=shift_jis", "-e", "ab\x82", "MK.TXT"},
       "mokuji: keyword 'ab\x82': ends in half a character\n"},
      {"half a character alone",
       {"--encoding=shift_jis", "-e", "\x82", "MK.TXT"},
       "mokuji: keyword '\x82': ends in half a character\n"},
  };
  dir.write("MK.TXT", kFixtureIndex);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran result =
        run(Invocation{c.args, {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"}, dir.path()});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// A closed descriptor is opened on /dev/null before anything else: the index never becomes
// standard input (the dialogue ends with 3 at the first key), and the batch search still says
// that a closed standard output or a closed standard input given as "-" cannot be used.
TEST(ClosedDescriptors, NeverTakeTheIndexsPlaceAndKeepTheBatchsErrors) {
  TempDir dir;
  dir.write("MK.TXT", kFixtureIndex);
  // A printer file, so that no /dev/null of the print command is opened before the index.
  const Invocation dialogue{
      {"--encoding=shift_jis", "--printer=paper", "MK.TXT", "/n"}, {"LC_ALL=C"}, dir.path()};
  const Ran noInput = run(dialogue, false);
  EXPECT_EQ(noInput.code, 3);
  EXPECT_EQ(noInput.out.find(std::string(msg::kKeywordPrompt)), std::string::npos);
  EXPECT_NE(noInput.out.find(std::string(msg::kTitleMK)), std::string::npos);

  const Ran noOutput = run(dialogue, true, false);
  EXPECT_EQ(noOutput.code, 3);

  const Invocation batch{{"--encoding=shift_jis", "-e", "19", "MK.TXT"}, {"LC_ALL=C"}, dir.path()};
  const Ran closedOut = run(batch, true, false);
  EXPECT_EQ(closedOut.code, 2);
  EXPECT_EQ(closedOut.err, "mokuji: standard output: Bad file descriptor\n");

  const Invocation fromInput{
      {"--encoding=shift_jis", "-e", "19", "-", "MK.TXT"}, {"LC_ALL=C"}, dir.path()};
  const Ran closedIn = run(fromInput, false);
  EXPECT_EQ(closedIn.code, 2);
  EXPECT_EQ(closedIn.err, "mokuji: -: Bad file descriptor\n");
  EXPECT_EQ(closedIn.out,
            "MK.TXT:1990,4,\x8c\x9f\x8d\xf5\x82\xcc\x8a\xee\x91\x62,\x95\x9b\x91\xe8,"
            "\x8b\x4c\x8e\x96,12,4,\x8e\x52\x93\x63\n"
            "MK.TXT:1991,10,\xba\xdd\xcb\xdf\xad\xb0\xc0,sub,\x98\x41\x8d\xda,30,2,"
            "Suzuki\n");
}

}  // namespace
}  // namespace mokuji
