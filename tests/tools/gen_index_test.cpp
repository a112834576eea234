// The synthetic index generator, run as the built program: its output must be the same for a seed,
// well-formed index text (CR LF lines, the periodical's number of fields, valid Shift-JIS that
// iconv's CP932 decodes), and a planted text must land in exactly the asked number of records.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs the generator with the arguments; the exit status goes to `status`.
std::string generate(const std::string& args, int& status) {
  const std::string command = std::string(MOKUJI_GEN_INDEX) + " " + args;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return {};
  }
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

std::string generate(const std::string& args) {
  int status = 0;
  std::string out = generate(args, status);
  EXPECT_EQ(status, 0) << args;
  return out;
}

// The lines of a text whose every line ends in CR LF; fails the test at the first bare CR or LF.
std::vector<std::string_view> crLfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
        ADD_FAILURE() << "bare CR or LF at byte " << i;
        return lines;
      }
      lines.push_back(text.substr(start, i - start));
      start = ++i + 1;
    }
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// The offset of the first byte that does not begin or continue a valid Shift-JIS character (a
// control byte other than CR and LF counts as invalid here); npos when there is none.
std::size_t firstInvalidShiftJis(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (i + 1 == text.size()) return i;
      const auto t = static_cast<unsigned char>(text[++i]);
      if (t < 0x40 || t > 0xFC || t == 0x7F) return i - 1;
    } else if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F || b == 0x80 || b == 0xA0 ||
               b > 0xDF) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool decodesAsCp932(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = text;
  std::string out(in.size() * 2, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const bool ok =
      iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) && fromLeft == 0;
  iconv_close(cd);
  return ok;
}

std::string fromUtf8(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

std::size_t linesContaining(const std::vector<std::string_view>& lines, std::string_view part) {
  std::size_t n = 0;
  for (std::string_view line : lines) n += line.find(part) != std::string_view::npos;
  return n;
}

TEST(GenIndex, WritesTheSameWellFormedRecordsForASeed) {
  const struct {
    const char* args;
    std::size_t fields;
  } cases[] = {
      {"--periodical=ZV --records=400", 9},
      {"--periodical=MK --records=400", 8},
      {"--periodical=PW --records=400 --kana-heavy", 8},
      {"--periodical=DG --records=400 --kana-heavy", 9},
      {"--periodical=OM --records=400", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string args = std::string(c.args) + " --seed=";
    const std::string first = generate(args + "11");
    EXPECT_EQ(generate(args + "11"), first);
    EXPECT_NE(generate(args + "12"), first) << "another seed, the same text";

    const std::vector<std::string_view> lines = crLfLines(first);
    EXPECT_EQ(lines.size(), 400u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto commas =
          static_cast<std::size_t>(std::count(lines[i].begin(), lines[i].end(), ','));
      EXPECT_EQ(commas + 1, c.fields) << "line " << i + 1;
    }
    EXPECT_EQ(firstInvalidShiftJis(first), std::string_view::npos);
    EXPECT_TRUE(decodesAsCp932(first));
  }
}

TEST(GenIndex, WritesAWordInEveryForm) {
  const std::string text = generate("--periodical=ZV --records=2000 --seed=3");
  for (const char* form : {"コンピュータ", "ｺﾝﾋﾟｭｰﾀ", "こんぴゅーた", "コンピュ－タ", "ＣＰＵ",
                           "CPU", "cpu", "Cpu", "ｃｐｕ"}) {
    EXPECT_NE(text.find(fromUtf8(form)), std::string::npos) << form;
  }
}

TEST(GenIndex, PlantsATextInExactlyTheAskedRecordsOfASizedFile) {
  const std::string zenmai = fromUtf8("ゼンマイ");
  ASSERT_EQ(zenmai, "\x83\x5b\x83\x93\x83\x7d\x83\x43");
  const std::string text = generate(
      "--periodical=DG --bytes=300K --seed=5 --plant-hex=835B8393837D8343:37 "
      "--plant-hex=826f826b826b:5");
  EXPECT_LE(text.size(), 300u * 1024);
  EXPECT_GT(text.size(), 300u * 1024 - 2000);
  const std::vector<std::string_view> lines = crLfLines(text);
  EXPECT_EQ(linesContaining(lines, zenmai), 37u);
  EXPECT_EQ(linesContaining(lines, fromUtf8("ＰＬＬ")), 5u);
}

TEST(GenIndex, RefusesBadOptions) {
  for (const char* args :
       {"--records=5", "--periodical=XX", "--periodical=ZV --bytes=0",
        "--periodical=ZV --records=3 --bytes=1K", "--periodical=ZV --plant-hex=2C:1",
        "--periodical=ZV --plant-hex=83:1", "--periodical=ZV --frobnicate"}) {
    int status = 0;
    EXPECT_EQ(generate(std::string(args) + " 2>/dev/null", status), "") << args;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
  }
}

}  // namespace
