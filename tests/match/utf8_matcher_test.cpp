// The UTF-8 matcher against its Shift-JIS twin and against the plain rule.
//
// The twin property: generated Shift-JIS records and keywords, each converted by iconv (CP932 to
// UTF-8), are matched by the Shift-JIS matcher and by the UTF-8 matcher, which must agree on every
// record and on the first hit of every run, in both modes. The characters come from every fold
// row, the half-width katakana, ASCII and kanji, among them only codes that convert to UTF-8 and
// back to themselves (the twin is defined for those). Then the plain rule: the first hit of a run
// is where utf8MatchedLength first succeeds, with the fastest and the portable kernels alike,
// over UTF-8 text with characters CP932 cannot hold and bytes that are no UTF-8. Last, the cases
// by name: the disputed forms, characters CP932 cannot hold, bad bytes.
#include "match/utf8_matcher.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "match/match_support.hpp"
#include "text/cp932.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::PreparedKeyword;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool percent(unsigned p) { return below(100) < p; }

 private:
  std::uint64_t state_;
};

// CP932 to UTF-8 by iconv: the twin's own definition.
std::string utf8Of(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = sjis;
  std::string out(in.size() * 3 + 4, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not CP932";
  out.resize(out.size() - toLeft);
  return out;
}

std::string code(unsigned c) {
  if (c < 0x100) return std::string(1, static_cast<char>(c));
  return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

// The Shift-JIS characters the twins are made of: every code of the fold rows (lead bytes 0x81 to
// 0x84) that converts back to itself, the half-width katakana, printable ASCII and a few kanji,
// each a code; letters and kana weigh more, so that keywords match often.
std::vector<std::string> twinCharacters() {
  std::vector<std::string> pool;
  auto add = [&](unsigned c) {
    const char16_t u = cp932Character(static_cast<std::uint16_t>(c));
    if (u != kNoCharacter && cp932Code(u) == c) pool.push_back(code(c));
  };
  for (unsigned c = 0x8140; c < 0x8500; ++c) add(c);
  for (unsigned c = 0xA1; c <= 0xDF; ++c) {
    add(c);
    add(c);
  }
  for (unsigned c = 0x20; c < 0x7F; ++c) add(c);
  for (unsigned c = 'a'; c <= 'e'; ++c) {
    for (int i = 0; i < 6; ++i) add(c);
  }
  for (unsigned c : {0x8341u, 0x8342u, 0x8343u, 0x82A0u, 0x82A2u, 0x815Bu, 0x817Cu, 0x8160u,
                     0x8354u, 0x8355u, 0x82B3u, 0x82B4u}) {  // ア ィ イ あ い ー － ～ サ ザ さ ざ
    for (int i = 0; i < 8; ++i) add(c);
  }
  for (unsigned c : {0x88A0u, 0x889Fu, 0x9AA0u, 0xE040u, 0xEA9Eu}) add(c);  // kanji
  return pool;
}

std::string randomText(Random& random, const std::vector<std::string>& pool, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& c = pool[random.below(pool.size())];
    if (c == "," || c == "\r" || c == "\n") continue;
    text += c;
  }
  return text;
}

// The character starts of Shift-JIS text.
std::vector<std::size_t> sjisStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();
       i += isLeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1) {
    starts.push_back(i);
  }
  return starts;
}

struct Utf8Keyword {
  Utf8Matcher matcher;
  bool prepared = false;
  Utf8Keyword(const std::string& utf8, MatchMode mode) {
    prepared = matcher.prepare(bytesOf(utf8), utf8.size(), mode);
  }
};

// Index of the first record of the run whose start findMatchingRecord returns, -1 for none.
template <typename Find>
std::vector<int> hitsOfRun(const std::string& run, char lineEnd, Find find) {
  std::vector<int> hits;
  const auto* begin = bytesOf(run);
  const auto* end = begin + run.size();
  const std::uint8_t* p = begin;
  while (p < end) {
    const std::uint8_t* hit = find(p, end);
    if (hit == nullptr) break;
    int index = 0;
    for (const std::uint8_t* q = begin; q < hit; ++q) index += *q == lineEnd;
    hits.push_back(index);
    p = static_cast<const std::uint8_t*>(std::memchr(hit, lineEnd, end - hit)) + 1;
  }
  return hits;
}

TEST(Utf8Twin, MatchesAsTheShiftJisTwinDoes) {
  const std::vector<std::string> pool = twinCharacters();
  Random random(20);
  for (int trial = 0; trial < 150; ++trial) {
    std::vector<std::string> records;
    for (int r = 0; r < 40; ++r) records.push_back(randomText(random, pool, random.below(40)));
    // A keyword cut from a record at character starts, or made up.
    std::string keyword;
    const std::string& from = records[random.below(records.size())];
    const std::vector<std::size_t> starts = sjisStarts(from);
    if (!starts.empty() && random.percent(70)) {
      const std::size_t a = random.below(starts.size());
      const std::size_t b = std::min(starts.size(), a + 1 + random.below(6));
      const std::size_t endByte = b < starts.size() ? starts[b] : from.size();
      keyword = from.substr(starts[a], endByte - starts[a]);
    } else {
      keyword = randomText(random, pool, 1 + random.below(4));
    }
    if (keyword.empty() || keyword.size() > kKeywordBytes) continue;
    const std::string keywordUtf8 = utf8Of(keyword);
    for (const MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " keyword " << keywordUtf8
                                        << (mode == MatchMode::Exact ? " exact" : " folded"));
      PreparedKeyword sjis(keyword, mode);
      Utf8Keyword utf8(keywordUtf8, mode);
      ASSERT_EQ(sjis.prepared, utf8.prepared);
      if (!sjis.prepared) continue;
      std::string sjisRun;
      std::string utf8Run;
      std::string utf8LfRun;
      for (const std::string& record : records) {
        const std::string r = record + "\r";
        const std::string u = utf8Of(record) + "\r";
        ASSERT_EQ(sjis.matcher.matchRecord(bytesOf(r), r.size()),
                  utf8.matcher.matchRecord(bytesOf(u), u.size()))
            << record;
        sjisRun += record + "\r\n";
        utf8Run += utf8Of(record) + "\r\n";
        utf8LfRun += utf8Of(record) + "\n";
      }
      // Runs as the scan hands them over: from the first record, which has no LF before it.
      sjisRun.pop_back();
      utf8Run.pop_back();
      const std::vector<int> expected = hitsOfRun(
          sjisRun, '\r', [&](auto* b, auto* e) { return sjis.matcher.findMatchingRecord(b, e); });
      EXPECT_EQ(
          hitsOfRun(utf8Run, '\r',
                    [&](auto* b, auto* e) { return utf8.matcher.findMatchingRecord(b, e, kCR); }),
          expected);
      EXPECT_EQ(
          hitsOfRun(utf8LfRun, '\n',
                    [&](auto* b, auto* e) { return utf8.matcher.findMatchingRecord(b, e, kLF); }),
          expected);
    }
  }
}

// UTF-8 text beyond the twin: characters CP932 cannot hold, the disputed forms, bad bytes.
std::vector<std::string> utf8Characters() {
  std::vector<std::string> pool;
  for (const char* c : {"a",
                        "A",
                        "b",
                        "ｱ",
                        "ア",
                        "あ",
                        "ｶ",
                        "ﾞ",
                        "ガ",
                        "が",
                        "ー",
                        "-",
                        "ｰ",
                        "－",
                        "−",
                        "〜",
                        "～",
                        "‖",
                        "∥",
                        "—",
                        "―",
                        "¢",
                        "￠",
                        "𠮷",
                        "鷗",
                        "😀",
                        "é",
                        "\xcc\x81",
                        "吉",
                        "〓",
                        "、",
                        " ",
                        "\xe3\x81",
                        "\x80",
                        "\xff",
                        "\xf0\x9f",
                        "\xed\xa0\x80",
                        "\xc0\xaf",
                        "\t"}) {
    pool.push_back(c);
  }
  return pool;
}

std::vector<int> plainHits(const std::string& run, char lineEnd, const std::string& keyword,
                           MatchMode mode) {
  std::uint8_t k[kUtf8WorkingRoom];
  const std::size_t n = prepareUtf8Keyword(bytesOf(keyword), keyword.size(), mode, k);
  std::vector<int> hits;
  int index = 0;
  for (std::size_t start = 0; start < run.size();) {
    const std::size_t end = run.find(lineEnd, start) + 1;
    for (std::size_t p = start; p < end && n > 0; ++p) {
      if (utf8MatchedLength(k, n, mode, bytesOf(run) + p, bytesOf(run) + end) != 0) {
        hits.push_back(index);
        break;
      }
    }
    ++index;
    start = end;
  }
  return hits;
}

TEST(Utf8Matcher, FindsWhereThePlainRuleDoesWithEveryKernel) {
  const std::vector<std::string> pool = utf8Characters();
  Random random(8);
  for (int trial = 0; trial < 300; ++trial) {
    std::string run;
    for (int r = 0; r < 30; ++r) {
      std::string record;
      const std::size_t n = random.below(60);
      for (std::size_t i = 0; i < n; ++i) record += pool[random.below(pool.size())];
      run += record + "\n";
    }
    std::string keyword;
    const std::size_t n = 1 + random.below(4);
    for (std::size_t i = 0; i < n; ++i) keyword += pool[random.below(pool.size() - 6)];
    for (const MatchMode mode : {MatchMode::Folded, MatchMode::Exact}) {
      for (const Utf8KernelChoice choice :
           {Utf8KernelChoice::Fastest, Utf8KernelChoice::Avx2, Utf8KernelChoice::Portable}) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " keyword " << keyword);
        Utf8Matcher matcher;
        matcher.setKernelChoice(choice);
        if (!matcher.prepare(bytesOf(keyword), keyword.size(), mode)) continue;
        EXPECT_EQ(
            hitsOfRun(run, '\n',
                      [&](auto* b, auto* e) { return matcher.findMatchingRecord(b, e, kLF); }),
            plainHits(run, '\n', keyword, mode));
      }
    }
  }
}

TEST(Utf8Matcher, NamedCases) {
  const struct {
    const char* name;
    const char* keyword;
    MatchMode mode;
    const char* record;
    bool matches;
  } cases[] = {
      {"〜 finds ～", "〜", MatchMode::Exact, "波～浪\r", true},
      {"～ finds 〜", "～", MatchMode::Exact, "波〜浪\r", true},
      {"− finds －, folded to the hyphen-minus too", "−", MatchMode::Folded, "a-b\r", true},
      {"− exact finds －", "−", MatchMode::Exact, "a－b\r", true},
      {"− exact does not find ー", "−", MatchMode::Exact, "aーb\r", false},
      {"‖ finds ∥", "‖", MatchMode::Exact, "∥\r", true},
      {"— finds ―", "—", MatchMode::Exact, "―\r", true},
      {"¢ finds ￠", "¢", MatchMode::Exact, "￠\r", true},
      {"¬ finds ￢", "¬", MatchMode::Folded, "￢\r", true},
      {"𠮷 finds itself", "𠮷野", MatchMode::Folded, "𠮷野家\r", true},
      {"𠮷 is not 吉", "𠮷", MatchMode::Folded, "吉野家\r", false},
      {"𠮷 is not the geta mark", "𠮷", MatchMode::Exact, "〓\r", false},
      {"鷗 finds itself", "鷗外", MatchMode::Exact, "森鷗外\r", true},
      {"an emoji finds itself", "😀", MatchMode::Folded, "x😀y\r", true},
      {"é folds to nothing else", "é", MatchMode::Folded, "É\r", false},
      {"folded katakana finds hiragana and half-width", "ガ", MatchMode::Folded, "ｶﾞが\r", true},
      {"a half-width pair is one katakana", "ｶﾞ", MatchMode::Folded, "が\r", true},
      {"カ does not find ガ", "カ", MatchMode::Folded, "ガ\r", false},
      {"the mark alone does not find ガ", "ﾞ", MatchMode::Folded, "ガ\r", false},
      {"a bad byte matches nothing, the text after it does", "A", MatchMode::Exact,
       "\xe3\x81"
       "A\r",
       true},
      {"a keyword across a bad byte is not found", "AB", MatchMode::Exact,
       "A\x80"
       "B\r",
       false},
      {"a truncated sequence is no character", "あ", MatchMode::Exact, "\xe3\x81\r", false},
      {"a lead byte starts afresh", "あ", MatchMode::Exact, "\xe3\xe3\x81\x82\r", true},
      {"¥ counts as 0x5C", "¥", MatchMode::Exact, "C:\\dos\r", true},
      {"an exact match needs the line end after it", "x", MatchMode::Exact, "x", false},
      {"a folded match does not", "x", MatchMode::Folded, "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8Matcher matcher;
    ASSERT_TRUE(matcher.prepare(reinterpret_cast<const std::uint8_t*>(c.keyword),
                                std::strlen(c.keyword), c.mode));
    EXPECT_EQ(
        matcher.matchRecord(reinterpret_cast<const std::uint8_t*>(c.record), std::strlen(c.record)),
        c.matches);
  }
  // Nothing to match: empty, a bad byte, only a CR.
  Utf8Matcher matcher;
  EXPECT_FALSE(matcher.prepare(bytesOf(std::string("")), 0, MatchMode::Folded));
  EXPECT_FALSE(matcher.prepare(bytesOf(std::string("\x80")), 1, MatchMode::Folded));
  EXPECT_FALSE(matcher.prepare(bytesOf(std::string("\r")), 1, MatchMode::Exact));
}

TEST(Utf8Keyword, CountsTheTwinsBytes) {
  const struct {
    const char* utf8;
    std::size_t bytes;
  } cases[] = {
      {"abc", 3}, {"ｱｲｳ", 3}, {"あいう", 6}, {"〜", 2}, {"𠮷", 2}, {"😀a", 3}, {"\x80", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(twinBytes(reinterpret_cast<const std::uint8_t*>(c.utf8), std::strlen(c.utf8)),
              c.bytes)
        << c.utf8;
  }
}

}  // namespace
}  // namespace mokuji
