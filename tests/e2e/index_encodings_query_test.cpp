// The keyword syntax and the formats over the twins of one index: the Shift-JIS file, its UTF-8
// twin (`iconv -f CP932 -t UTF-8`), each with LF line ends alone, and the UTF-8 one with a byte
// order mark, each named ZV.TXT in a folder of its own. Field keywords, numbers and ranges (the
// generator writes pages in either width), NOTs and alternatives find the same records in every
// twin, and every format (the line, the record, JSON without its offsets, CSV, TSV, BibTeX, RIS,
// the count, a reading list to a printer file) writes the same bytes, on a UTF-8 and a Shift-JIS
// terminal; the dialogue's screens, printed record and reading list (the key a) are the same too.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;
using testing::PipedResult;
using testing::runPiped;
using testing::TempDir;

std::string iconvText(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  (void)iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}
std::string utf8Of(const std::string& sjis) { return iconvText(sjis, "UTF-8", "CP932"); }
std::string withoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Field `i` of a Shift-JIS record (its first fields hold no comma).
std::string fieldOf(const std::string& record, std::size_t i) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < i; ++k) start = record.find(',', start) + 1;
  return record.substr(start, record.find(',', start) - start);
}
// The first `count` characters of Shift-JIS text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t p = 0;
  for (std::size_t n = 0; n < count && p < text.size(); ++n) {
    p += static_cast<std::uint8_t>(text[p]) >= 0x81 && static_cast<std::uint8_t>(text[p]) <= 0x9F
             ? 2
         : static_cast<std::uint8_t>(text[p]) >= 0xE0 ? 2
                                                      : 1;
  }
  return text.substr(0, p);
}

// JSON lines without their "offset" numbers, which count each file's own bytes.
std::string withoutOffsets(std::string json) {
  for (std::size_t key; (key = json.find("\"offset\":")) != std::string::npos;) {
    json.erase(key, json.find(',', key) - key);
  }
  return json;
}

class QueryTwins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sjis_ = new std::string(testing::generateIndex("--periodical=ZV --bytes=300K --seed=78"));
  }
  static void TearDownTestSuite() {
    delete sjis_;
    sjis_ = nullptr;
  }

  void SetUp() override {
    const std::string& sjis = *sjis_;
    const std::string utf8 = utf8Of(sjis);
    for (const std::string& bytes :
         {sjis, utf8, withoutCr(sjis), withoutCr(utf8), "\xef\xbb\xbf" + utf8}) {
      dirs.push_back(std::make_unique<TempDir>());
      dirs.back()->write("ZV.TXT", bytes);
    }
    // Keywords from a few records: a title's start in its field, an author, both as
    // alternatives, as NOTs, with years and pages.
    std::vector<std::string> records;
    for (std::size_t start = 0, cr; (cr = sjis.find('\r', start)) != std::string::npos;
         start = cr + 2) {
      records.push_back(sjis.substr(start, cr - start));
    }
    const std::string& a = records[records.size() / 3];
    const std::string& b = records[2 * records.size() / 3];
    const std::string title = firstCharacters(fieldOf(a, 2), 3);
    const std::string author = firstCharacters(fieldOf(b, 7), 2);
    const std::string kind = fieldOf(a, 4);
    searches = {
        {"-e", "\x91\xe8:" + title},                                     // 題:
        {"-e", "\x95\x4d\x8e\xd2:" + author},                            // 筆者:
        {"-e", title + "|" + author},                                    //
        {"-e", "\x94\x4e:1985-1986", "-e", "\x8e\xed\x97\xde:" + kind},  // 年:, 種類:
        {"-e", "\x95\xc5:8-40", "-e", "!\x8e\xed\x97\xde:" + kind},      // 頁:, !種類:
        {"-e", "\x95\xc5\x90\x94:10-", "-e", "!" + title},               // 頁数:
        {"--exact=\x94\x4e:-1985", "-e", author + "|\x8e\xed\x97\xde:" + kind},
    };
  }

  PipedResult run(std::size_t twin, std::vector<std::string> args, const std::string& encoding,
                  const std::string& input = "") {
    args.insert(args.begin(), "--encoding=" + encoding);
    return runPiped(Invocation{args, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, dirs[twin]->path()},
                    input);
  }
  // The keyword arguments in the terminal's encoding.
  static std::vector<std::string> given(const std::vector<std::string>& search,
                                        const std::string& encoding) {
    std::vector<std::string> out;
    for (const std::string& word : search) out.push_back(encoding == "utf-8" ? utf8Of(word) : word);
    return out;
  }

  static std::string* sjis_;
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::vector<std::string>> searches;  // Shift-JIS
};
std::string* QueryTwins::sjis_ = nullptr;

TEST_F(QueryTwins, EveryFormatWritesWhatTheShiftJisIndexGives) {
  int found = 0;
  for (const std::vector<std::string>& search : searches) {
    for (const std::string encoding : {"utf-8", "shift_jis"}) {
      for (const std::string format :
           {"line", "record", "json", "csv", "tsv", "bibtex", "ris", "count", "print"}) {
        // The UTF-8 formats are UTF-8 on any terminal: once is enough.
        const bool utf8Only =
            format != "line" && format != "record" && format != "count" && format != "print";
        if (utf8Only && encoding != "utf-8") continue;
        SCOPED_TRACE(utf8Of(search[1]) + " " + encoding + " " + format);
        std::vector<std::string> args;
        if (format == "count") {
          args = {"-c"};
        } else if (format == "print") {
          args = {"--print", "--printer=list.txt"};
        } else {
          args = {"--format=" + format};
        }
        const std::vector<std::string> words = given(search, encoding);
        args.insert(args.end(), words.begin(), words.end());
        args.push_back("ZV.TXT");
        std::string expected;
        for (std::size_t t = 0; t < dirs.size(); ++t) {
          const PipedResult r = run(t, args, encoding);
          ASSERT_TRUE(r.code == 0 || r.code == 1) << r.err << " twin " << t;
          std::string out = format == "print" ? dirs[t]->read("list.txt") : r.out;
          if (format == "json") out = withoutOffsets(out);
          // The list's heading holds the day it was made: the same run of days for all five.
          if (t == 0) {
            expected = out;
            found += r.code == 0 && format == "line";
          } else {
            EXPECT_EQ(out, expected) << "twin " << t;
          }
        }
      }
    }
  }
  // Most searches find records.
  EXPECT_GE(found, 2 * static_cast<int>(searches.size()) - 4);
}

// The dialogue: a field keyword, then a NOT added, the record shown, printed and the reading list
// of every hit printed (a), on each twin as on the Shift-JIS index.
TEST_F(QueryTwins, TheDialogueFindsShowsAndPrintsWhatTheShiftJisIndexDoes) {
  const std::vector<std::string>& search = searches[3];  // 年:1985-1986, 種類:KIND
  for (const std::string encoding : {"utf-8", "shift_jis"}) {
    const std::vector<std::string> words = given(search, encoding);
    // The title, the first keyword (/n: no mode question), add another, no more, the record
    // printed, the next, the reading list, the end, no new search.
    const std::string keys = "t" + words[1] + "\ry" + words[3] + "\r\rpnaen";
    std::string screen;
    std::string printed;
    for (std::size_t t = 0; t < dirs.size(); ++t) {
      SCOPED_TRACE(encoding + " twin " + std::to_string(t));
      const PipedResult r =
          run(t, {"--printer=out.txt", "--periodical=ZV", "ZV.TXT", "/n"}, encoding, keys);
      ASSERT_EQ(r.code, 78) << r.err;
      if (t == 0) {
        screen = r.out;
        printed = dirs[t]->read("out.txt");
        // The printed record and the list of the hits of both keywords.
        EXPECT_GE(std::count(printed.begin(), printed.end(), '\f'), 1);
        EXPECT_NE(r.out.find(words[3] + "\""), std::string::npos);
      } else {
        EXPECT_EQ(r.out, screen);
        EXPECT_EQ(dirs[t]->read("out.txt"), printed);
      }
    }
  }
}

}  // namespace
}  // namespace mokuji
