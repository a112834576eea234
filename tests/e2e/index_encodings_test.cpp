// Index files as people have them: a Shift-JIS index and its twins (the same index through
// `iconv -f CP932 -t UTF-8`, with LF line ends alone, with a byte order mark) give the same hits,
// lines, printed records, JSON (offsets of each file's own bytes) and counts in the batch search on
// every output encoding, and the same screens and printed records in the dialogue; keywords are
// taken from the records each twin's windows cut. Then what only UTF-8 has (the disputed forms in
// both spellings, characters CP932 cannot hold, bad bytes before and after the first window),
// binary files among good ones, standard input, and --periodical with a name of any kind.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "console/messages.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

std::string iconvText(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = text;
  std::string out(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1))
      << "not convertible";
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
std::string utf8Of(const std::string& sjis) { return iconvText(sjis, "UTF-8", "CP932"); }
std::string sjisOf(const std::string& utf8) { return iconvText(utf8, "CP932", "UTF-8"); }
std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The records of a file, each without its line end.
std::vector<std::string> recordsOf(const std::string& file) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t cr; (cr = file.find('\r', start)) != std::string::npos; start = cr + 2) {
    records.push_back(file.substr(start, cr - start));
  }
  return records;
}

// Where the scan's windows start in a file whose records end in `lineEnd`.
std::vector<std::size_t> windowStartsOf(const std::string& file, char lineEnd) {
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start + kWindowReadBytes < file.size();) {
    const std::size_t last = file.rfind(lineEnd, start + kWindowReadBytes - 1);
    if (last == std::string::npos || last < start) break;
    start = last + 1;
    starts.push_back(start);
  }
  return starts;
}

// The index of the record that holds byte `at`.
std::size_t recordAt(const std::string& file, std::size_t at) {
  std::size_t index = 0;
  for (std::size_t i = 0; i < at; ++i) index += file[i] == '\n';
  return index;
}

// The first `count` characters of the third field of a Shift-JIS record (its title).
std::string titlePiece(const std::string& record, std::size_t count) {
  std::size_t p = record.find(',', record.find(',') + 1) + 1;
  std::string piece;
  for (std::size_t n = 0; n < count && p < record.size() && record[p] != ','; ++n) {
    const std::size_t length = isLeadByte(static_cast<std::uint8_t>(record[p])) ? 2 : 1;
    piece += record.substr(p, length);
    p += length;
  }
  return piece;
}

class Twins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sjis_ = new std::string(testing::generateIndex("--periodical=ZV --bytes=400K --seed=77"));
  }
  static void TearDownTestSuite() {
    delete sjis_;
    sjis_ = nullptr;
  }

  void SetUp() override {
    const std::string& sjis = *sjis_;
    const std::string utf8 = utf8Of(sjis);
    twins = {
        {"ZV.TXT", sjis},
        {"zv-utf8.csv", utf8},
        {"zv-lf.txt", withoutCr(sjis)},
        {"zv-utf8-lf.csv", withoutCr(utf8)},
        {"zv-bom.csv", "\xef\xbb\xbf" + utf8},
    };
    for (const auto& [name, bytes] : twins) dir.write(name, bytes);
    // Keywords from the records each twin's windows cut, and from the first and last records.
    const std::vector<std::string> records = recordsOf(sjis);
    std::vector<std::size_t> picked = {0, records.size() - 1};
    for (const auto& [name, bytes] : twins) {
      const char lineEnd = bytes.find('\r') != std::string::npos ? '\r' : '\n';
      for (const std::size_t start : windowStartsOf(bytes, lineEnd)) {
        picked.push_back(recordAt(bytes, start));
      }
    }
    for (const std::size_t i : picked) {
      const std::string piece = titlePiece(records[i], 3);
      if (std::find(keywords.begin(), keywords.end(), piece) == keywords.end()) {
        keywords.push_back(piece);
      }
    }
  }

  PipedResult batch(const std::vector<std::string>& args, const std::string& encoding = "utf-8") {
    std::vector<std::string> all = {"--encoding=" + encoding, "--periodical=ZV"};
    all.insert(all.end(), args.begin(), args.end());
    return runPiped(Invocation{all, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()}, "");
  }

  static std::string* sjis_;
  std::vector<std::pair<std::string, std::string>> twins;
  std::vector<std::string> keywords;  // Shift-JIS
  TempDir dir;
};
std::string* Twins::sjis_ = nullptr;

// JSON lines without their offsets; each offset is checked to be where a line of the file's own
// bytes begins, the one that begins with the year when it is ASCII.
std::string withoutOffsets(const std::string& json, const std::string& file) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t key; (key = json.find("\"offset\":", at)) != std::string::npos;) {
    const std::size_t digits = key + 9;
    const std::size_t end = json.find(',', digits);
    const std::size_t offset = std::stoull(json.substr(digits, end - digits));
    const std::size_t year = json.find("\"year\":\"", end) + 8;
    const std::string shown = json.substr(year, json.find('"', year) - year);
    EXPECT_TRUE(offset == 0 || file[offset - 1] == '\n' || file.compare(0, 3, "\xef\xbb\xbf") == 0)
        << "offset " << offset;
    const bool ascii = std::all_of(shown.begin(), shown.end(), [](char c) { return c > 0; });
    if (ascii) {
      EXPECT_EQ(file.compare(offset, shown.size(), shown), 0) << "offset " << offset;
    }
    out += json.substr(at, key - at);
    at = end;
  }
  return out + json.substr(at);
}

// The output of a run over all the twins, each file's part by itself: the lines after "NAME:" of
// the line format, or the JSON objects of the file without the file's name.
std::map<std::string, std::string> byFile(const std::string& out, bool json) {
  std::map<std::string, std::string> parts;
  std::size_t start = 0;
  for (std::size_t lf; (lf = out.find('\n', start)) != std::string::npos; start = lf + 1) {
    const std::string line = out.substr(start, lf + 1 - start);
    if (json) {
      const std::size_t name = line.find("\"file\":\"") + 8;
      const std::size_t nameEnd = line.find('"', name);
      parts[line.substr(name, nameEnd - name)] += line.substr(0, name) + line.substr(nameEnd);
    } else {
      const std::size_t colon = line.find(':');
      parts[line.substr(0, colon)] += line.substr(colon + 1);
    }
  }
  return parts;
}

TEST_F(Twins, TheBatchSearchGivesWhatTheShiftJisIndexGives) {
  ASSERT_GE(keywords.size(), 8u);
  std::vector<std::string> files;
  for (const auto& twin : twins) files.push_back(twin.first);
  int found = 0;
  for (const std::string& keyword : keywords) {
    for (const bool exact : {false, true}) {
      for (const std::string encoding : {"utf-8", "shift_jis", "euc-jp"}) {
        const std::string given = encoding == "utf-8" ? utf8Of(keyword)
                                  : encoding == "shift_jis"
                                      ? keyword
                                      : iconvText(keyword, "EUC-JP-MS", "CP932");
        std::vector<std::string> search = {"--exact=" + given};
        if (!exact) search = {"-e", given};
        for (const std::string format : {"line", "json"}) {
          if (format == "json" && encoding != "utf-8") continue;  // JSON is UTF-8 whatever
          SCOPED_TRACE(utf8Of(keyword) + (exact ? " exact " : " folded ") + encoding + " " +
                       format);
          std::vector<std::string> args = {"--format=" + format, "-H"};
          args.insert(args.end(), search.begin(), search.end());
          args.insert(args.end(), files.begin(), files.end());
          const PipedResult r = batch(args, encoding);
          ASSERT_TRUE(r.code == 0 || r.code == 1) << r.err;
          found += r.code == 0;
          std::map<std::string, std::string> parts = byFile(r.out, format == "json");
          for (std::size_t t = 1; t < twins.size(); ++t) {
            if (format == "json") {
              EXPECT_EQ(withoutOffsets(parts[twins[t].first], twins[t].second),
                        withoutOffsets(parts[twins[0].first], twins[0].second))
                  << twins[t].first;
            } else {
              EXPECT_EQ(parts[twins[t].first], parts[twins[0].first]) << twins[t].first;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(found, static_cast<int>(keywords.size()));  // most keywords find their records
  // The record format, a file at a time, for a few keywords.
  for (std::size_t k = 0; k < 3; ++k) {
    for (const std::string encoding : {"utf-8", "shift_jis"}) {
      const std::string given = encoding == "utf-8" ? utf8Of(keywords[k]) : keywords[k];
      std::string expected;
      for (const auto& [name, bytes] : twins) {
        const PipedResult r = batch({"--format=record", "-e", given, name}, encoding);
        if (name == twins[0].first) expected = r.out;
        EXPECT_EQ(r.out, expected) << name << " " << encoding;
      }
    }
  }
  // The counts, and each twin through standard input.
  std::vector<std::string> count = {"-c", "-e", utf8Of(keywords[2])};
  count.insert(count.end(), files.begin(), files.end());
  const std::map<std::string, std::string> counts = byFile(batch(count).out, false);
  for (const auto& [name, bytes] : twins) {
    EXPECT_EQ(counts.at(name), counts.at(twins[0].first)) << name;
    const PipedResult piped = runPiped(
        Invocation{
            {"--encoding=utf-8", "-c", "-e", utf8Of(keywords[2]), "-"}, {"LC_ALL=C"}, dir.path()},
        bytes);
    EXPECT_EQ(piped.out, counts.at(twins[0].first)) << name;
  }
}

// tr -d '\r' of a sample gives the same lines, and JSON whose offsets are its own bytes.
TEST_F(Twins, AnLfSampleGivesTheSamplesLines) {
  std::ifstream in(std::string(MOKUJI_SOURCE_DIR) + "/samples/DG.TXT", std::ios::binary);
  const std::string dg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dir.write("DG.TXT", dg);
  dir.write("dg-lf.txt", withoutCr(dg));
  for (const char* format : {"line", "record", "json"}) {
    const PipedResult a =
        batch({std::string("--format=") + format, "--no-filename", "-e", "ぜんまい", "DG.TXT"});
    const PipedResult b =
        batch({std::string("--format=") + format, "--no-filename", "-e", "ぜんまい", "dg-lf.txt"});
    EXPECT_EQ(a.code, 0);
    if (std::string(format) == "json") {
      EXPECT_EQ(withoutOffsets(byFile(b.out, true)["dg-lf.txt"], withoutCr(dg)),
                withoutOffsets(byFile(a.out, true)["DG.TXT"], dg));
    } else {
      EXPECT_EQ(b.out, a.out) << format;
    }
  }
}

// The dialogue on each twin: the same screens and printed records as on the Shift-JIS index, on a
// UTF-8 and on a Shift-JIS screen.
TEST_F(Twins, TheDialogueShowsAndPrintsWhatTheShiftJisIndexDoes) {
  const std::string keyword = keywords[3];
  for (const char* encoding : {"utf-8", "shift_jis"}) {
    const std::string typed = std::string(encoding) == "utf-8" ? utf8Of(keyword) : keyword;
    std::string expectedScreen;
    std::string expectedPrint;
    for (std::size_t t = 0; t < twins.size(); ++t) {
      SCOPED_TRACE(twins[t].first + " " + encoding);
      const std::string printed = "print-" + std::to_string(t) + ".txt";
      const PipedResult r =
          runPiped(Invocation{{std::string("--encoding=") + encoding, "--printer=" + printed,
                               "--periodical=ZV", twins[t].first, "/n"},
                              {"LC_ALL=C", "PATH=/usr/bin:/bin"},
                              dir.path()},
                   "t" + typed + "\r\rpnpbpen");
      ASSERT_EQ(r.code, 78);
      if (t == 0) {
        expectedScreen = r.out;
        expectedPrint = dir.read(printed);
        EXPECT_FALSE(expectedPrint.empty());
      } else {
        EXPECT_EQ(r.out, expectedScreen);
        EXPECT_EQ(dir.read(printed), expectedPrint);
      }
    }
  }
}

class Utf8Files : public ::testing::Test {
 protected:
  PipedResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "--encoding=utf-8");
    return runPiped(Invocation{std::move(args), {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dir.path()},
                    input);
  }
  TempDir dir;
};

// Each disputed character in both spellings, in the file and in the keyword; the Shift-JIS file
// holds the one code of both.
TEST_F(Utf8Files, TheDisputedFormsAreOneCharacter) {
  const struct {
    const char* first;
    const char* second;
  } forms[] = {{"〜", "～"}, {"−", "－"}, {"‖", "∥"}, {"—", "―"},
               {"¢", "￠"},  {"£", "￡"}, {"¬", "￢"}};
  std::string utf8;
  for (const auto& f : forms) {
    utf8 += std::string("2000,1,a") + f.first + "b,,,1,1,x\r\n";
    utf8 += std::string("2000,2,c") + f.second + "d,,,1,1,x\r\n";
  }
  dir.write("forms.csv", utf8);
  dir.write("FORMS.TXT", sjisOf(utf8));
  for (const auto& f : forms) {
    for (const char* keyword : {f.first, f.second}) {
      for (const char* mode : {"-e", "--exact"}) {
        SCOPED_TRACE(std::string(keyword) + mode);
        std::vector<std::string> args = {"--no-filename"};
        if (std::string(mode) == "-e") {
          args.insert(args.end(), {"-e", keyword});
        } else {
          args.push_back(std::string("--exact=") + keyword);
        }
        auto a = args;
        a.push_back("forms.csv");
        const PipedResult u = run(a);
        a.back() = "FORMS.TXT";
        const PipedResult s = run(a);
        // Both records, shown as the UTF-8 file has them.
        EXPECT_EQ(u.out, std::string("2000,1,a") + f.first + "b,,,1,1,x\n2000,2,c" + f.second +
                             "d,,,1,1,x\n");
        EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 2);
      }
    }
  }
  const PipedResult onSjisU = runPiped(
      Invocation{{"--encoding=shift_jis", "--no-filename", "-e", sjisOf("〜"), "forms.csv"},
                 {"LC_ALL=C"},
                 dir.path()},
      "");
  const PipedResult onSjisS = runPiped(
      Invocation{{"--encoding=shift_jis", "--no-filename", "-e", sjisOf("〜"), "FORMS.TXT"},
                 {"LC_ALL=C"},
                 dir.path()},
      "");
  EXPECT_EQ(onSjisU.out, onSjisS.out);
  EXPECT_EQ(onSjisU.out, sjisOf("2000,1,a〜b,,,1,1,x\n2000,2,c～d,,,1,1,x\n"));
}

// A character CP932 cannot hold matches only itself; on UTF-8 it is itself, elsewhere 〓. Such a
// keyword is taken, and finds nothing in a Shift-JIS file.
TEST_F(Utf8Files, CharactersCp932CannotHold) {
  dir.write("names.csv",
            "2001,1,𠮷野家,,,1,1,森鷗外\r\n2001,2,吉野家,,,1,1,森鴎外\r\n2001,3,😀,,,1,1,x\r\n");
  dir.write("NAMES.TXT", sjisOf("2001,2,吉野家,,,1,1,森鴎外\r\n"));
  EXPECT_EQ(run({"-e", "𠮷", "names.csv"}).out, "2001,1,𠮷野家,,,1,1,森鷗外\n");
  EXPECT_EQ(run({"-e", "吉野", "names.csv"}).out, "2001,2,吉野家,,,1,1,森鴎外\n");
  EXPECT_EQ(run({"--exact=鷗外", "names.csv"}).out, "2001,1,𠮷野家,,,1,1,森鷗外\n");
  EXPECT_EQ(run({"-e", "😀", "names.csv"}).out, "2001,3,😀,,,1,1,x\n");
  const PipedResult none = run({"-e", "𠮷", "NAMES.TXT"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "");
  const PipedResult legacy = runPiped(
      Invocation{{"--encoding=shift_jis", "-e", "1,1", "names.csv"}, {"LC_ALL=C"}, dir.path()}, "");
  EXPECT_EQ(legacy.out, sjisOf("2001,1,〓野家,,,1,1,森〓外\n2001,2,吉野家,,,1,1,森鴎外\n") +
                            sjisOf("2001,3,〓,,,1,1,x\n"));
  // The record format keeps the columns: the two-column character counts two, as its 〓 does.
  const std::string record =
      run({"--format=record", "--periodical=MK", "-e", "😀", "names.csv"}).out;
  EXPECT_NE(record.find("メインタイトル　：　😀\n"), std::string::npos) << record;
}

// Bad bytes each become one '?'; before the first window they make the file Shift-JIS (unless
// --index-encoding says UTF-8), after it the file stays UTF-8.
TEST_F(Utf8Files, BadBytesBeforeAndAfterTheFirstWindow) {
  std::string good;
  int records = 0;
  for (; good.size() < 70000; ++records) good += "2002,1,ぜんまい時計,,,1,1,x\n";
  const std::string bad =
      "2002,2,\xe3\x81"
      "A\x80,,,1,1,x\n";
  dir.write("after.csv", good + bad);
  dir.write("before.csv", bad + good);
  EXPECT_EQ(run({"-c", "-e", "ぜんまい", "after.csv"}).out, std::to_string(records) + "\n");
  EXPECT_EQ(run({"-e", "A", "after.csv"}).out, "2002,2,??A?,,,1,1,x\n");
  // Read as Shift-JIS, the UTF-8 of ぜんまい is other characters.
  EXPECT_EQ(run({"-c", "-e", "ぜんまい", "before.csv"}).out, "0\n");
  EXPECT_EQ(run({"--index-encoding=utf-8", "-c", "-e", "ぜんまい", "before.csv"}).out,
            std::to_string(records) + "\n");
  EXPECT_EQ(run({"--index-encoding=utf-8", "-e", "A", "before.csv"}).out, "2002,2,??A?,,,1,1,x\n");
}

// An ASCII first window settles nothing; the window after it, in UTF-8, does. An empty file and a
// file of only a byte order mark hold no record.
TEST_F(Utf8Files, AsciiFirstWindowEmptyFileAndOnlyAByteOrderMark) {
  std::string ascii;
  while (ascii.size() < 70000) ascii += "1990,1,plain,,,1,1,x\r\n";
  dir.write("late.csv", ascii + "1990,2,ぜんまい,,,1,1,x\r\n");
  EXPECT_EQ(run({"-e", "ゼンマイ", "late.csv"}).out, "1990,2,ぜんまい,,,1,1,x\n");
  EXPECT_EQ(run({"-c", "-e", "plain", "late.csv"}).out, std::to_string(ascii.size() / 22) + "\n");
  dir.write("empty.csv", "");
  dir.write("bom.csv", "\xef\xbb\xbf");
  const PipedResult r = run({"-c", "-e", "x", "empty.csv", "bom.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "empty.csv:0\nbom.csv:0\n");
  EXPECT_EQ(run({"-c", "-e", "x", "-"}, "\xef\xbb\xbf").out, "0\n");
}

// A binary file, and a UTF-16 export, are refused with a line each; nothing of them reaches
// standard output in any format, and the files around them are searched.
TEST_F(Utf8Files, BinaryFilesAmongGoodOnes) {
  dir.write("a.csv", "2003,1,ぜんまい,,,1,1,x\r\n");
  dir.write("b.bin", std::string("2003,2,ぜんまい\0\r\n", 22));
  dir.write("c.csv", iconvText("2003,3,ぜんまい,,,1,1,x\r\n", "UTF-16", "UTF-8"));
  dir.write("d.csv", "2003,4,ぜんまい,,,1,1,x\n");
  const std::string refused =
      "mokuji: b.bin: binary file, not an index\nmokuji: c.csv: binary file, not an index\n";
  for (const char* format : {"--format=line", "--format=record", "--format=json", "-c"}) {
    SCOPED_TRACE(format);
    const PipedResult r = run({format, "-e", "ぜんまい", "a.csv", "b.bin", "c.csv", "d.csv"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, refused);
    EXPECT_EQ(r.out.find("b.bin"), std::string::npos);
    EXPECT_EQ(r.out.find("c.csv"), std::string::npos);
    if (std::string(format) == "--format=record") {
      EXPECT_EQ(occurrences(r.out, "発　　行　　年　：　2003"), 2) << r.out;
    } else {
      EXPECT_NE(r.out.find("a.csv"), std::string::npos);
      EXPECT_NE(r.out.find("d.csv"), std::string::npos);
    }
  }
  EXPECT_EQ(run({"-c", "-e", "x", "-"}, std::string("a\0b\n", 4)).err,
            "mokuji: -: binary file, not an index\n");
  // The dialogue opens it as it always has.
  const PipedResult dialogue =
      run({"--periodical=MK", "b.bin", "/c"}, "t" + std::string("x\r") + "n");
  EXPECT_EQ(dialogue.code, 78);
}

// --periodical: a file of any name, in the dialogue (from the command line and typed) and for the
// batch search's record format; another value is a usage error.
TEST_F(Utf8Files, PeriodicalForAnyName) {
  dir.write("export 2024.csv", "2004,1,ぜんまい,,,1,1,x,概要です\r\n");
  dir.write("export.csv", "2004,1,ぜんまい,,,1,1,x,概要です\r\n");
  const PipedResult dg = run({"--periodical=DG", "export.csv", "/n"}, "tぜんまい\r\ren");
  EXPECT_EQ(dg.code, 78);
  EXPECT_NE(dg.out.find(iconvText(std::string(msg::kTitleDG), "UTF-8", "CP932")),
            std::string::npos);
  EXPECT_NE(dg.out.find("概要です"), std::string::npos);  // DG shows the summary
  const PipedResult mk = run({"--periodical=mk", "export.csv", "/n"}, "tぜんまい\r\ren");
  EXPECT_EQ(mk.code, 78);
  EXPECT_EQ(mk.out.find("概要です"), std::string::npos);  // MK does not
  // Without it the name is refused; a name ends at its first space, typed or not.
  const PipedResult refused = run({"export.csv", "/n"}, "x\rexport.csv /n\rt\x1b");
  EXPECT_NE(refused.out.find(iconvText(std::string(msg::kBadFileName), "UTF-8", "CP932")),
            std::string::npos);
  EXPECT_EQ(refused.out.find("--periodical"), std::string::npos);  // no terminal, no note
  const PipedResult typed = run({"--periodical=ZV", "nope"}, "x\rexport.csv /n\rtぜんまい\r\ren");
  EXPECT_EQ(typed.code, 78);
  EXPECT_NE(typed.out.find("ぜんまい"), std::string::npos);
  // "export 2024.csv /n" is the name "export" and a second word that is no switch: the prompt
  // again, as for any parameter line of that shape.
  const PipedResult spaced = run({"--periodical=ZV"}, "xexport 2024.csv /n\r");
  const std::string prompt = iconvText(std::string(msg::kParameterPrompt), "UTF-8", "CP932");
  EXPECT_EQ(occurrences(spaced.out, prompt), 2);
  // The batch search's record format takes the summary rule from it.
  EXPECT_NE(run({"--format=record", "-e", "ぜんまい", "export.csv"}).out.find("概要です"),
            std::string::npos);
  EXPECT_EQ(run({"--periodical=PW", "--format=record", "-e", "ぜんまい", "export.csv"})
                .out.find("概要です"),
            std::string::npos);
  const PipedResult bad = run({"--periodical=XY", "export.csv"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--periodical takes ZV, MK, PW, DG or OM"), std::string::npos);
}

// In the dialogue a UTF-8 index takes a keyword with a character CP932 cannot hold; a Shift-JIS
// one refuses it with a beep, as before.
TEST_F(Utf8Files, TheDialogueTakesAnyCharacterForAUtf8Index) {
  dir.write("names.csv", "2001,1,𠮷野家,,,1,1,森鷗外\r\n2001,2,吉野家,,,1,1,森鴎外\r\n");
  dir.write("MK.TXT", sjisOf("2001,2,吉野家,,,1,1,森鴎外\r\n"));
  const PipedResult u = run({"--periodical=MK", "names.csv", "/c"}, "t𠮷\r\ren");
  EXPECT_EQ(u.code, 78);
  EXPECT_NE(u.out.find("\"𠮷\""), std::string::npos);  // the keyword line
  EXPECT_NE(u.out.find("𠮷野家"), std::string::npos);  // the record
  EXPECT_NE(u.out.find("１" + std::string("件です")), std::string::npos);
  const PipedResult s = run({"MK.TXT", "/c"}, "t𠮷吉\r\ren");
  EXPECT_EQ(s.code, 78);
  EXPECT_NE(s.out.find("\a"), std::string::npos);      // refused with a beep
  EXPECT_NE(s.out.find("\"吉\""), std::string::npos);  // the rest was taken
}

}  // namespace
}  // namespace mokuji
