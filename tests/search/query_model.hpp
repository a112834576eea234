// The meaning of a search written out independently of the program, and generated records to
// hold it to: the evaluation's tests compare the query filter with it, the front ends' tests the
// dialogue's and the batch search's hits. The meaning is evaluated on the records' UTF-8 fields,
// cut at the commas, with the plain reference matchers for text.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "match/match_support.hpp"
#include "match/reference_matcher.hpp"
#include "search/query.hpp"
#include "search/query_cases.hpp"

namespace mokuji::test {

inline std::string utf8(const std::string& shiftJis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  std::string in(shiftJis);
  std::string out(in.size() * 3 + 4, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932");
  out.resize(out.size() - toLeft);
  return out;
}

inline std::vector<std::string> cutAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// ---------------------------------------------------------------------------------------------
// The records and the model's evaluation

struct TestRecord {
  std::vector<std::string> fields;      // UTF-8
  std::vector<std::string> fieldsSjis;  // each field's Shift-JIS bytes and a CR
  std::string bytes;                    // Shift-JIS, as in the file: LF (but the first), line, CR
};

// The number a field holds by the rule, read from its UTF-8 text: spaces of either width around
// ASCII or full-width digits, at most eighteen of them after leading zeros.
inline std::optional<std::uint64_t> modelNumber(std::string field) {
  const auto strip = [&](bool front) {
    for (;;) {
      if (field.empty()) return;
      if (front && field.front() == ' ') {
        field.erase(0, 1);
      } else if (!front && field.back() == ' ') {
        field.pop_back();
      } else if (front && field.rfind("　", 0) == 0) {
        field.erase(0, 3);
      } else if (!front && field.size() >= 3 && field.substr(field.size() - 3) == "　") {
        field.resize(field.size() - 3);
      } else {
        return;
      }
    }
  };
  strip(true);
  strip(false);
  std::string digits;
  for (std::size_t i = 0; i < field.size();) {
    if (field[i] >= '0' && field[i] <= '9') {
      digits += field[i++];
    } else if (field.compare(i, 2, "\xEF\xBC") == 0 && i + 2 < field.size() &&
               static_cast<unsigned char>(field[i + 2]) >= 0x90 &&
               static_cast<unsigned char>(field[i + 2]) <= 0x99) {
      digits += static_cast<char>('0' + (static_cast<unsigned char>(field[i + 2]) - 0x90));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > 18) return std::nullopt;
  return std::stoull(digits);
}

// One alternative of the meaning, its text prepared as the matchers take it.
struct ModelTest {
  std::size_t field = kAnyField;  // kAnyField: the whole record
  bool number = false;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  MatchMode mode = MatchMode::Folded;
  std::string key;  // the WorkingKeyword
};

inline ModelTest modelTest(const ModelKeyword& k, const ModelAlternative& a, MatchMode mode,
                           KeywordSyntax syntax) {
  ModelTest t;
  t.mode = mode;
  if (syntax == KeywordSyntax::Literal) {
    t.key = test::PreparedKeyword(sjis(k.typed), mode).working();
    return t;
  }
  t.field = k.field;
  t.number = a.number;
  t.low = a.low;
  t.high = a.high;
  if (!a.number) t.key = test::PreparedKeyword(sjis(a.text), mode).working();
  return t;
}

inline bool modelHolds(const ModelTest& t, const TestRecord& r) {
  if (t.field != kAnyField && t.field >= r.fields.size()) return false;
  if (t.number) {
    const std::optional<std::uint64_t> n = modelNumber(r.fields[t.field]);
    return n && *n >= t.low && *n <= t.high;
  }
  const std::string& text = t.field == kAnyField ? r.bytes : r.fieldsSjis[t.field];
  return reference::matchRecord(t.mode, bytesOf(t.key), t.key.size(), bytesOf(text), text.size());
}

// A search: keywords as typed, each in the mode given by modeOf(k).
struct Search {
  const char* name;
  std::vector<std::string> keywords;  // UTF-8
  KeywordSyntax syntax = KeywordSyntax::Query;
};

inline MatchMode modeOf(int modes, std::size_t k) {
  if (modes == 0) return MatchMode::Folded;
  if (modes == 1) return MatchMode::Exact;
  return k % 2 == 0 ? MatchMode::Folded : MatchMode::Exact;
}

inline std::vector<std::size_t> modelHits(const Search& search, int modes,
                                          const std::vector<TestRecord>& records) {
  struct Keyword {
    bool negated;
    std::vector<ModelTest> alternatives;
  };
  std::vector<Keyword> keywords;
  for (std::size_t k = 0; k < search.keywords.size(); ++k) {
    const ModelKeyword* model = test::findModel(search.keywords[k], search.syntax);
    if (model == nullptr) {
      ADD_FAILURE() << "no meaning written for " << search.keywords[k];
      return {};
    }
    Keyword keyword{model->negated, {}};
    for (const ModelAlternative& a : model->alternatives) {
      keyword.alternatives.push_back(modelTest(*model, a, modeOf(modes, k), search.syntax));
    }
    keywords.push_back(keyword);
  }
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < records.size(); ++i) {
    bool hit = !keywords.empty();
    for (const Keyword& keyword : keywords) {
      bool holds = false;
      for (const ModelTest& t : keyword.alternatives) holds = holds || modelHolds(t, records[i]);
      hit = hit && holds != keyword.negated;
    }
    if (hit) hits.push_back(i);
  }
  return hits;
}

// The table of searches: each field, numbers and ranges in both digit widths and with open ends,
// text in the number fields, NOT and OR with and without a field, unknown names, the literal
// syntax. A search whose keywords are all NOTs is one the front ends refuse.
inline const std::vector<Search>& querySearches() {
  static const std::vector<Search> searches = {
      {"anywhere", {"講座"}},
      {"the kind only", {"種類：講座"}},
      {"a number anywhere", {"12"}},
      {"the first page's number", {"頁:12"}},
      {"text in a number field", {"Page:12a"}},
      {"an author", {"筆者:林"}},
      {"a range", {"年:1985-1990"}},
      {"a range in full-width digits", {"年:１９８５－１９９０"}},
      {"mixed widths", {"年:19８5-1990"}},
      {"a wave dash", {"年:1989～1991"}},
      {"open upwards", {"年:1990-"}},
      {"open downwards", {"年:-1986"}},
      {"spaces around", {"年: 1991 - 1992 "}},
      {"the year 87", {"年:87"}},
      {"one year", {"年:1987"}},
      {"a range upside down", {"年:1990-1985"}},
      {"text in the year", {"年:昭和"}},
      {"a number and text", {"year:1985年"}},
      {"a number with a dash alone is text", {"年:-"}},
      {"pages", {"頁数:3"}},
      {"pages from 10", {"ｐａｇｅｓ:10-"}},
      {"page ranges", {"page:1-9|100-"}},
      {"the issue is text", {"号:12"}},
      {"issue in full width", {"issue:３月"}},
      {"title", {"題:データ"}},
      {"subtitle", {"副題:のために"}},
      {"subtitle in full width", {"subtitle:ＬＳＩ"}},
      {"kind by its English name", {"KIND:特集"}},
      {"summary", {"概要:コンピュータ"}},
      {"summary, English", {"Summary:の"}},
      {"a NOT alone", {"!種類:連載"}},
      {"the issue's example", {"筆者:林", "年:1985-1990", "!種類:連載"}},
      {"NOT with a field", {"データ", "!筆者:林"}},
      {"NOT of a range", {"コンピュータ", "!年:1990-"}},
      {"NOT of alternatives", {"データ", "!MIDI|ゲーム"}},
      {"NOT with a bang as text", {"講座", "!!注意"}},
      {"OR anywhere", {"MIDI|ミディ"}},
      {"OR in a field", {"題:MIDI｜ミディ"}},
      {"OR of authors", {"筆者:林|佐藤"}},
      {"OR of numbers", {"年:1980|1985-1986"}},
      {"OR of text and a number", {"年:昭和|1990"}},
      {"an unknown name is text", {"URL:http"}},
      {"an unknown name in a field", {"title:URL:http"}},
      {"an unknown name with NOT and OR", {"データ", "!URL:http|ftp"}},
      {"a name after a bar is text", {"a|筆者:林"}},
      {"a bar's byte inside ポ", {"ポ"}},
      {"six keywords with a NOT and an OR",
       {"コンピュータ", "!ゲーム", "題:データ|プログラム", "年:1990-", "page:1-9|100-",
        "!筆者:編集部"}},
      {"literal: a field name is text", {"筆者:林"}, KeywordSyntax::Literal},
      {"literal: a bar is text", {"MIDI|ミディ"}, KeywordSyntax::Literal},
      {"literal: a bang is text", {"!注意"}, KeywordSyntax::Literal},
      {"literal: a range is text", {"年:1990-"}, KeywordSyntax::Literal},
  };
  return searches;
}

// ---------------------------------------------------------------------------------------------
// The records: generated ones of two periodicals (nine fields and eight), with fields set to the
// forms the generator does not write.

inline void mutate(std::vector<TestRecord>& records) {
  const char* const years[] = {" 1986", "19８9", "１９８７　", "1985年", "昭和60", "",
                               "87",    "0087",  "　1990 ",    "19 85",  "1991",   "１９９２"};
  const char* const pages[] = {"１２", " 12 ", "12a", "", "0012", "１"};
  const char* const counts[] = {"３", "3 ", "x", "１２", "ー"};
  const char* const titles[] = {"URL:http入門", "筆者:林の部屋", "MIDI|ミディ特集", "!注意",
                                "ミディの話"};
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::vector<std::string>& f = records[i].fields;
    if (i % 7 == 3) f[kYearField] = years[(i / 7) % std::size(years)];
    if (i % 11 == 5) f[kFirstPageField] = pages[(i / 11) % std::size(pages)];
    if (i % 13 == 6) f[kPagesField] = counts[(i / 13) % std::size(counts)];
    if (i % 17 == 8) f[kTitleField] += titles[(i / 17) % std::size(titles)];
    if (i % 89 == 40) f.resize(3);  // a short record: no kind, pages or author
    if (i % 97 == 50) f.resize(6);
  }
}

inline std::vector<TestRecord> generatedRecords(std::string& file) {
  std::vector<TestRecord> records;
  for (const char* args :
       {"--periodical=ZV --records=1800 --seed=21", "--periodical=MK --records=1200 --seed=22"}) {
    const std::string generated = testing::generateIndex(args);
    for (const std::string& line : cutAt(generated, "\r\n")) {
      if (line.empty()) continue;
      records.push_back(TestRecord{cutAt(utf8(line), ","), {}, {}});
    }
  }
  mutate(records);
  file.clear();
  for (TestRecord& r : records) {
    std::string line;
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      line += (i ? "," : "") + r.fields[i];
      r.fieldsSjis.push_back(sjis(r.fields[i]) + "\r");
    }
    r.bytes = (file.empty() ? "" : "\n") + sjis(line) + "\r";
    file += r.bytes;
  }
  return records;
}

}  // namespace mokuji::test
