// The keywords the search tests use, each with what it means written out by hand: the parser's
// tests compare its reading with the meaning, the evaluation's tests hold the filter to an
// evaluation of the meaning written independently of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "match/field_number.hpp"
#include "search/query.hpp"

namespace mokuji::test {

struct ModelAlternative {
  bool number = false;
  std::string text;  // UTF-8; for a number the text as typed
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

inline ModelAlternative T(std::string text) { return ModelAlternative{false, std::move(text)}; }
inline ModelAlternative N(std::string text, std::uint64_t low, std::uint64_t high) {
  return ModelAlternative{true, std::move(text), low, high};
}

struct ModelKeyword {
  std::string typed;  // UTF-8
  KeywordSyntax syntax = KeywordSyntax::Query;
  bool negated = false;
  std::size_t field = kAnyField;
  std::vector<ModelAlternative> alternatives;
};

inline constexpr std::uint64_t kOpen = kMaxFieldNumber;
inline constexpr KeywordSyntax Q = KeywordSyntax::Query;
inline constexpr KeywordSyntax L = KeywordSyntax::Literal;

// Every keyword that parses, and its meaning.
inline const std::vector<ModelKeyword>& modelKeywords() {
  static const std::vector<ModelKeyword> table = {
      // Text anywhere, as always.
      {"講座", Q, false, kAnyField, {T("講座")}},
      {"12", Q, false, kAnyField, {T("12")}},
      {"データ", Q, false, kAnyField, {T("データ")}},
      {"コンピュータ", Q, false, kAnyField, {T("コンピュータ")}},
      // Each field by its Japanese and its English name, either colon, either width and case.
      {"年:昭和", Q, false, kYearField, {T("昭和")}},
      {"year:1985年", Q, false, kYearField, {T("1985年")}},
      {"号:12", Q, false, kIssueField, {T("12")}},
      {"issue:３月", Q, false, kIssueField, {T("３月")}},
      {"題:データ", Q, false, kTitleField, {T("データ")}},
      {"title:URL:http", Q, false, kTitleField, {T("URL:http")}},
      {"副題:のために", Q, false, kSubtitleField, {T("のために")}},
      {"subtitle:ＬＳＩ", Q, false, kSubtitleField, {T("ＬＳＩ")}},
      {"種類：講座", Q, false, kKindField, {T("講座")}},
      {"KIND:特集", Q, false, kKindField, {T("特集")}},
      {"頁:12", Q, false, kFirstPageField, {N("12", 12, 12)}},
      {"Page:12a", Q, false, kFirstPageField, {T("12a")}},
      {"頁数:3", Q, false, kPagesField, {N("3", 3, 3)}},
      {"ｐａｇｅｓ:10-", Q, false, kPagesField, {N("10-", 10, kOpen)}},
      {"筆者:林", Q, false, kAuthorField, {T("林")}},
      {"ＡＵＴＨＯＲ：林", Q, false, kAuthorField, {T("林")}},
      {"筆者:編集部", Q, false, kAuthorField, {T("編集部")}},
      {"概要:コンピュータ", Q, false, kSummaryField, {T("コンピュータ")}},
      {"Summary:の", Q, false, kSummaryField, {T("の")}},
      // Numbers and ranges: both digit widths, every dash, open ends, spaces around.
      {"年:1985-1990", Q, false, kYearField, {N("1985-1990", 1985, 1990)}},
      {"年:１９８５－１９９０", Q, false, kYearField, {N("１９８５－１９９０", 1985, 1990)}},
      {"年:1989～1991", Q, false, kYearField, {N("1989～1991", 1989, 1991)}},
      {"年:1989〜1991", Q, false, kYearField, {N("1989〜1991", 1989, 1991)}},
      {"年:19８5-1990", Q, false, kYearField, {N("19８5-1990", 1985, 1990)}},
      {"年:1990-", Q, false, kYearField, {N("1990-", 1990, kOpen)}},
      {"年:-1986", Q, false, kYearField, {N("-1986", 0, 1986)}},
      {"年: 1991 - 1992 ", Q, false, kYearField, {N(" 1991 - 1992 ", 1991, 1992)}},
      {"年:87", Q, false, kYearField, {N("87", 87, 87)}},
      {"年:1990-1985", Q, false, kYearField, {N("1990-1985", 1990, 1985)}},
      {"年:1987", Q, false, kYearField, {N("1987", 1987, 1987)}},
      {"年:-", Q, false, kYearField, {T("-")}},
      {"年:1-2-3", Q, false, kYearField, {T("1-2-3")}},
      {"年:1000000000000000000", Q, false, kYearField, {T("1000000000000000000")}},
      {"page:1-9|100-", Q, false, kFirstPageField, {N("1-9", 1, 9), N("100-", 100, kOpen)}},
      // NOT, with and without a field; OR, with and without a field.
      {"!種類:連載", Q, true, kKindField, {T("連載")}},
      {"！種類:連載", Q, true, kKindField, {T("連載")}},
      {"!MIDI|ゲーム", Q, true, kAnyField, {T("MIDI"), T("ゲーム")}},
      {"!!注意", Q, true, kAnyField, {T("!注意")}},
      {"!筆者:林", Q, true, kAuthorField, {T("林")}},
      {"!筆者:編集部", Q, true, kAuthorField, {T("編集部")}},
      {"!ゲーム", Q, true, kAnyField, {T("ゲーム")}},
      {"!年:1990-", Q, true, kYearField, {N("1990-", 1990, kOpen)}},
      {"MIDI|ミディ", Q, false, kAnyField, {T("MIDI"), T("ミディ")}},
      {"題:MIDI｜ミディ", Q, false, kTitleField, {T("MIDI"), T("ミディ")}},
      {"筆者:林|佐藤", Q, false, kAuthorField, {T("林"), T("佐藤")}},
      {"年:1980|1985-1986",
       Q,
       false,
       kYearField,
       {N("1980", 1980, 1980), N("1985-1986", 1985, 1986)}},
      {"年:昭和|1990", Q, false, kYearField, {T("昭和"), N("1990", 1990, 1990)}},
      {"題:データ|プログラム", Q, false, kTitleField, {T("データ"), T("プログラム")}},
      // A name that is no field is text, colon and all; the bars and the NOT still count.
      {"URL:http", Q, false, kAnyField, {T("URL:http")}},
      {"!URL:http|ftp", Q, true, kAnyField, {T("URL:http"), T("ftp")}},
      {"a|筆者:林", Q, false, kAnyField, {T("a"), T("筆者:林")}},
      {"筆者:林|題:X", Q, false, kAuthorField, {T("林"), T("題:X")}},
      {"筆者 :林", Q, false, kAnyField, {T("筆者 :林")}},
      {":林", Q, false, kAnyField, {T(":林")}},
      {"筆者", Q, false, kAnyField, {T("筆者")}},
      // ポ's second byte is the bar's byte: characters are what is cut, not bytes.
      {"ポ", Q, false, kAnyField, {T("ポ")}},
      {"ポ|ミ", Q, false, kAnyField, {T("ポ"), T("ミ")}},
      // The literal syntax: every keyword is text.
      {"筆者:林", L, false, kAnyField, {T("筆者:林")}},
      {"MIDI|ミディ", L, false, kAnyField, {T("MIDI|ミディ")}},
      {"!注意", L, false, kAnyField, {T("!注意")}},
      {"年:1990-", L, false, kAnyField, {T("年:1990-")}},
  };
  return table;
}

inline const ModelKeyword* findModel(const std::string& typed, KeywordSyntax syntax) {
  for (const ModelKeyword& k : modelKeywords()) {
    if (k.typed == typed && k.syntax == syntax) return &k;
  }
  return nullptr;
}

}  // namespace mokuji::test
