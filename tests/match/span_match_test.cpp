// Matches confined to a span against the plain reference matcher: a match lies wholly inside the
// span when the reference finds it in the span's bytes followed by a CR. The characters are those
// whose folds meet (half-width katakana and their voiced marks, hiragana, katakana, both widths of
// letters, the long-vowel and minus signs, the lead byte 0x85's copies of ASCII), kanji, a comma
// and a lead byte left alone at the end.
#include "match/span_match.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "match/match_support.hpp"
#include "match/reference_matcher.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::PreparedKeyword;
using test::sjis;

TEST(SpanMatcher, FindsWhatTheReferenceFindsInsideTheSpan) {
  std::vector<std::string> characters;
  for (const char* c : {"ｶ", "ﾞ", "ガ", "が", "カ", "a", "A", "ａ", "Ａ", "ー", "ｰ", "－", "-",
                        "講", "座", "ヶ", "。", ","}) {
    characters.push_back(sjis(c));
  }
  characters.push_back("\x85\x60");  // a copy of ASCII A
  characters.push_back("\x85\x81");  // a copy of a
  std::mt19937 random(21);
  const auto text = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += characters[random() % characters.size()];
    return out;
  };
  std::size_t found = 0;
  for (int round = 0; round < 4000; ++round) {
    const MatchMode mode = round % 2 == 0 ? MatchMode::Folded : MatchMode::Exact;
    std::string span = text(random() % 12);
    if (random() % 8 == 0) span += '\x83';  // a lone lead byte before the end
    const PreparedKeyword keyword(text(1 + random() % 3), mode);
    if (!keyword.prepared) continue;
    const std::string k = keyword.working();
    SpanMatcher matcher;
    matcher.prepare(bytesOf(k), k.size(), mode);
    const std::string record = span + "\r";
    const bool expected =
        reference::matchRecord(mode, bytesOf(k), k.size(), bytesOf(record), record.size());
    test::GuardedBytes guarded(span, test::GuardedBytes::Against::End);
    ASSERT_EQ(matcher.within(guarded.data(), guarded.end()), expected)
        << "span " << ::testing::PrintToString(span) << " keyword " << ::testing::PrintToString(k);
    found += expected;
  }
  EXPECT_GT(found, 400u);
}

}  // namespace
}  // namespace mokuji
