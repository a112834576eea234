// Keyword preparation and the matchers on the cases that matter: unit boundaries, trail bytes that
// look like ASCII, repeated prefixes, the ends of a record, records cut short, and that matching
// reads nothing outside the record and allocates nothing.
#include "match/matcher.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "match/allocation_counter.hpp"
#include "match/match_support.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::GuardedBytes;
using test::PreparedKeyword;
using test::sjis;

constexpr MatchMode kFolded = MatchMode::Folded;
constexpr MatchMode kExact = MatchMode::Exact;

std::string hex(const std::string& bytes) {
  std::string out;
  char two[4];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X ", c);
    out += two;
  }
  return out;
}

TEST(PrepareKeywordTest, BuildsTheWorkingKeywordInPlace) {
  struct Case {
    const char* name;
    std::string typed;
    MatchMode mode;
    std::string working;  // empty: refused, to be asked again
  };
  const Case cases[] = {
      {"half-width ｶﾞ", sjis("ｶﾞ"), kFolded, "\xB6\xDE"},
      {"ガ", sjis("ガ"), kFolded, "\xB6\xDE"},
      {"が", sjis("が"), kFolded, "\xB6\xDE"},
      {"letters and digits", sjis("aｂＣ１2"), kFolded, "ABC12"},
      {"long-vowel signs", sjis("ｰー－-"), kFolded, "----"},
      {"a kanji and punctuation stay", sjis("亜。"), kFolded, sjis("亜。")},
      {"mixed", sjis("データ"), kFolded, "\xC3\xDE-\xC0"},
      {"exact keeps the typed bytes", sjis("aｶﾞガ"), kExact, sjis("aｶﾞガ")},
      {"twenty bytes", sjis("ａｂｃｄｅｆｇｈｉｊ"), kFolded, "ABCDEFGHIJ"},
      {"a last lead byte is dropped (folded)", "ab\x83", kFolded, "AB"},
      {"a last lead byte is dropped (exact)", "ab\x83", kExact, "ab"},
      {"only a lead byte: refused (folded)", "\x83", kFolded, ""},
      {"only a lead byte: refused (exact)", "\x83", kExact, ""},
      {"a CR among the typed bytes ends the keyword", "ab\rcd", kExact, "ab"},
      {"a CR as a trail byte: the lead byte is dropped", "a\x88\rb", kExact, "a"},
  };
  for (const Case& c : cases) {
    LineInput line{kKeywordLineCapacity, 0, {}};
    std::memset(line.text, 0xEE, sizeof line.text);
    std::memcpy(line.text, c.typed.data(), c.typed.size());
    line.text[c.typed.size()] = kCR;
    line.count = static_cast<std::uint8_t>(c.typed.size());
    Matcher matcher;
    const bool prepared = matcher.prepareKeyword(line, c.mode);
    EXPECT_EQ(prepared, !c.working.empty()) << c.name;
    if (!prepared) continue;
    EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(line.text), c.working.size())),
              hex(c.working))
        << c.name;
    EXPECT_EQ(line.text[c.working.size()], kCR) << c.name;
    EXPECT_EQ(line.count, c.working.size()) << c.name;
    EXPECT_EQ(matcher.mode(), c.mode) << c.name;
    // Nothing is written behind the typed bytes and their CR.
    for (std::size_t i = c.typed.size() + 1; i < sizeof line.text; ++i) {
      EXPECT_EQ(line.text[i], 0xEE) << c.name << " at " << i;
    }
  }
}

struct MatchCase {
  const char* name;
  std::string keyword;  // as typed
  std::string text;     // the record between its line feed and its CR
  MatchMode mode;
  bool matches;
};

std::vector<MatchCase> matchCases() {
  return {
      {"カ matches カ", sjis("カ"), sjis("xカx"), kFolded, true},
      {"カ matches か", sjis("カ"), sjis("xかx"), kFolded, true},
      {"カ matches ｶ", sjis("カ"), sjis("xｶx"), kFolded, true},
      {"カ matches the ｶ of ｶﾞ", sjis("カ"), sjis("xｶﾞx"), kFolded, true},
      {"カ does not match ガ", sjis("カ"), sjis("xガx"), kFolded, false},
      {"カ does not match が", sjis("カ"), sjis("xがx"), kFolded, false},
      {"ｶﾞ matches ガ", sjis("ｶﾞ"), sjis("xガx"), kFolded, true},
      {"ｶﾞ matches が", sjis("ｶﾞ"), sjis("xがx"), kFolded, true},
      {"ガ matches ｶﾞ", sjis("ガ"), sjis("xｶﾞx"), kFolded, true},
      {"ガ matches が", sjis("ガ"), sjis("xがx"), kFolded, true},
      {"abc matches ABC", "abc", "xABCx", kFolded, true},
      {"abc matches ａｂｃ", "abc", sjis("xａｂｃx"), kFolded, true},
      {"abc matches Ａｂｃ", "abc", sjis("xＡｂｃx"), kFolded, true},
      {"ｰ matches ー", sjis("ｰ"), sjis("ー"), kFolded, true},
      {"ｰ matches －", sjis("ｰ"), sjis("－"), kFolded, true},
      {"ｰ matches -", sjis("ｰ"), "-", kFolded, true},
      {"a word in three widths", sjis("コンピュータ"), sjis("新しいｺﾝﾋﾟｭｰﾀ"), kFolded, true},
      {"hiragana and half-width mixed", sjis("コンピュータ"), sjis("こんﾋﾟゅーた"), kFolded, true},
      {"exact abc does not match ABC", "abc", "xABCx", kExact, false},
      {"exact abc matches abc", "abc", "xabcx", kExact, true},
      {"A is not the trail byte of ア (folded)", "A", sjis("ア"), kFolded, false},
      {"A is not the trail byte of ア (exact)", "A", sjis("ア"), kExact, false},
      {"J is not the trail byte of カ", "J", sjis("カカ"), kExact, false},
      {"@ is not the trail byte of ァ", "@", sjis("ァ"), kFolded, false},
      {"a kanji's trail byte and the next lead", "\x9F\x88", sjis("亜亜"), kExact, false},
      {"longer than the record (folded)", "abcdef", "abc", kFolded, false},
      {"longer than the record (exact)", "abcdef", "abc", kExact, false},
      {"twice in the record", "ab", "abxab", kExact, true},
      {"ﾞ alone matches ｶﾞ", sjis("ﾞ"), sjis("ｶﾞ"), kFolded, true},
      {"ﾞ alone does not match ガ", sjis("ﾞ"), sjis("ガ"), kFolded, false},
      {"exact ｶﾞ does not match ガ", sjis("ｶﾞ"), sjis("ガ"), kExact, false},
      {"AAB in AAAB (folded)", "AAB", "AAAB", kFolded, true},
      {"AAB in AAAB (exact)", "AAB", "AAAB", kExact, true},
      {"AAB in AAAAAB, full-width", sjis("ＡＡＢ"), sjis("ＡＡａＡａＢ"), kFolded, true},
      {"right before the CR (folded)", "end", "the end", kFolded, true},
      {"right before the CR (exact)", "end", "the end", kExact, true},
      {"a kanji right before the CR", sjis("亜"), sjis("x亜"), kExact, true},
      {"the text before a last lead byte (folded)", "AB", "xAB\x83", kFolded, true},
      {"the text before a last lead byte (exact)", "AB", "xAB\x83", kExact, true},
  };
}

// The case's text in records as the scan hands them over (line feed, text, CR), as the first
// record of a file (no line feed), and inside long records, whose middle the candidate kernels
// search: padded with ASCII, and with kanji whose trail bytes are lead bytes too (so that only
// counting from the record's start tells where a character begins).
std::vector<std::string> placements(const std::string& text) {
  std::string ascii(80, '#');
  std::string kanji;
  for (int i = 0; i < 40; ++i) kanji += sjis("亜");
  return {"\n" + text + "\r", text + "\r", "\n" + ascii + text + ascii + "\r",
          "\n" + kanji + text + kanji + "\r", "\n" + kanji + "#" + text + kanji + "\r"};
}

TEST(MatchRecordTest, Cases) {
  for (const MatchCase& c : matchCases()) {
    PreparedKeyword k(c.keyword, c.mode);
    ASSERT_TRUE(k.prepared) << c.name;
    for (const std::string& bytes : placements(c.text)) {
      for (const auto against : {GuardedBytes::Against::End, GuardedBytes::Against::Start}) {
        const GuardedBytes r(bytes, against);
        EXPECT_EQ(k.matcher.matchRecord(r.data(), r.size()), c.matches)
            << c.name << " in " << hex(bytes);
      }
    }
  }
}

TEST(MatchRecordTest, ALineFeedAndCrMatchNothing) {
  for (const MatchMode mode : {kFolded, kExact}) {
    // Line entry takes no control bytes, so no keyword holds the line feed.
    for (const std::string& keyword : {std::string("a"), std::string(" "), sjis("ア")}) {
      PreparedKeyword k(keyword, mode);
      const GuardedBytes r(std::string("\n\r"), GuardedBytes::Against::End);
      EXPECT_FALSE(k.matcher.matchRecord(r.data(), r.size())) << hex(keyword);
    }
  }
}

// Records that arrive cut short (a file that changed under the program): the matchers take the
// bytes as the whole record and read none beyond them.
TEST(MatchRecordTest, RecordsWithoutTheirCr) {
  struct Case {
    const char* name;
    std::string keyword;
    std::string bytes;
    MatchMode mode;
    bool matches;
  };
  const Case cases[] = {
      // The rest of K and the closing CR must lie ahead: without a CR the last bytes never match.
      {"exact at the very end", "ab", "\nxab", kExact, false},
      {"exact before the last byte", "ab", "\nxabc", kExact, true},
      {"folded at the very end", "ab", "\nxab", kFolded, true},
      {"exact before a lone lead byte", "ab", "\nxab\x83", kExact, true},
      {"folded before a lone lead byte", "ab", "\nxab\x83", kFolded, true},
      {"a lone lead byte is no start of a kanji", sjis("亜"), "\nx\x88", kExact, false},
      {"a lone lead byte is no start of a kanji (folded)", sjis("亜"), "\nx\x88", kFolded, false},
      {"a lead byte alone", "a", "\x83", kFolded, false},
      {"empty", "a", "", kFolded, false},
  };
  for (const Case& c : cases) {
    PreparedKeyword k(c.keyword, c.mode);
    for (const auto against : {GuardedBytes::Against::End, GuardedBytes::Against::Start}) {
      const GuardedBytes r(c.bytes, against);
      EXPECT_EQ(k.matcher.matchRecord(r.data(), r.size()), c.matches) << c.name;
    }
  }
}

// The scan's search over a run of records: the first matching record, whatever comes after it.
TEST(FindMatchingRecordTest, FindsTheFirstMatchingRecord) {
  const std::vector<std::string> texts = {"zero",     sjis("いち"), sjis("ニ"),  "three",
                                          sjis("ｶﾞ"), "five",       sjis("がが")};
  std::string run;
  std::vector<std::size_t> starts;
  for (const std::string& t : texts) {
    starts.push_back(run.size());
    run += (starts.size() == 1 ? "" : "\n") + t + "\r";
  }
  struct Case {
    std::string keyword;
    MatchMode mode;
    std::vector<std::size_t> hits;  // indexes of the records
  };
  const Case cases[] = {
      {"zero", kExact, {0}},      {sjis("イチ"), kFolded, {1}},
      {sjis("に"), kFolded, {2}}, {sjis("ガ"), kFolded, {4, 6}},
      {sjis("ガ"), kExact, {}},   {"e", kExact, {0, 3, 5}},
      {"\r", kExact, {}},
  };
  for (const Case& c : cases) {
    PreparedKeyword k(c.keyword, c.mode);
    if (!k.prepared) {
      EXPECT_TRUE(c.hits.empty());
      continue;
    }
    const GuardedBytes window(run, GuardedBytes::Against::End);
    std::vector<std::size_t> hits;
    const std::uint8_t* p = window.data();
    while (const std::uint8_t* found = k.matcher.findMatchingRecord(p, window.end())) {
      ASSERT_GE(found, p);
      for (std::size_t i = 0; i < starts.size(); ++i) {
        if (window.data() + starts[i] == found) hits.push_back(i);
      }
      p = static_cast<const std::uint8_t*>(std::memchr(found, kCR, window.end() - found)) + 1;
    }
    EXPECT_EQ(hits, c.hits) << hex(c.keyword);
  }
}

TEST(FindMatchingRecordTest, BytesAfterTheLastCrAreNoRecord) {
  PreparedKeyword k("tail", kExact);
  const GuardedBytes run(std::string("head\r\ntail"), GuardedBytes::Against::End);
  EXPECT_EQ(k.matcher.findMatchingRecord(run.data(), run.end()), nullptr);
  EXPECT_EQ(k.matcher.findMatchingRecord(run.data(), run.data()), nullptr);
}

// The matcher keeps the written forms of its keyword that matched and takes those bytes as a match
// wherever they stand again; prepared with another keyword, it holds none of them.
TEST(MatchRecordTest, AKeywordPreparedAgainForgetsTheFormsMet) {
  PreparedKeyword k(sjis("しんせ"), kFolded);
  ASSERT_TRUE(k.prepared);
  const GuardedBytes record(std::string("\n") + sjis("シンセ") + "x\r", GuardedBytes::Against::End);
  ASSERT_TRUE(k.matcher.matchRecord(record.data(), record.size()));
  const std::string other = sjis("しんぶん");
  std::memcpy(k.line.text, other.data(), other.size());
  k.line.text[other.size()] = kCR;
  k.line.count = static_cast<std::uint8_t>(other.size());
  ASSERT_TRUE(k.matcher.prepareKeyword(k.line, kFolded));
  EXPECT_FALSE(k.matcher.matchRecord(record.data(), record.size()));
  const GuardedBytes news(std::string("\n") + sjis("シンブン") + "x\r", GuardedBytes::Against::End);
  EXPECT_TRUE(k.matcher.matchRecord(news.data(), news.size()));
}

TEST(MatcherTest, MatchingAllocatesNothing) {
  std::string run;
  for (int i = 0; i < 2000; ++i) run += sjis("\nコンピュータとデータ ｺﾝﾋﾟｭｰﾀ abc ＡＢＣ 亜\r");
  for (const MatchMode mode : {kFolded, kExact}) {
    for (const std::string& keyword : {sjis("データフロー"), sjis("ｺﾝﾋﾟｭｰﾀ"), std::string("abc")}) {
      PreparedKeyword k(keyword, mode);
      const auto* begin = bytesOf(run);
      const auto* end = begin + run.size();
      const std::size_t before = test::allocationCount();
      for (const std::uint8_t* p = begin; p < end;) {
        const std::uint8_t* hit = k.matcher.findMatchingRecord(p, end);
        if (hit == nullptr) break;
        p = static_cast<const std::uint8_t*>(std::memchr(hit, kCR, end - hit)) + 1;
      }
      for (const std::uint8_t* p = begin; p < end; p += 40) (void)k.matcher.matchRecord(p, 40);
      EXPECT_EQ(test::allocationCount(), before) << hex(keyword);
    }
  }
}

}  // namespace
}  // namespace mokuji
