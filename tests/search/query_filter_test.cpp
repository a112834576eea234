// The evaluation of a search's keywords against an evaluation of their written-out meaning over
// generated records: the fields, the numbers and ranges, NOT and OR, each keyword in either mode,
// over one run of records, over many short runs (as the scan's windows give them) and record by
// record. The meaning is evaluated on the records' UTF-8 fields, cut at the commas, with the
// plain reference matchers for text.
#include "search/query_filter.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_support.hpp"
#include "index/record.hpp"
#include "match/allocation_counter.hpp"
#include "match/match_support.hpp"
#include "match/reference_matcher.hpp"
#include "search/query_cases.hpp"
#include "search/query_marks.hpp"
#include "search/record_numbers.hpp"
#include "text/index_text.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::ModelAlternative;
using test::ModelKeyword;
using test::sjis;

std::string utf8(const std::string& shiftJis) {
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

std::vector<std::string> cutAt(const std::string& text, const std::string& separator) {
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
std::optional<std::uint64_t> modelNumber(std::string field) {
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

ModelTest modelTest(const ModelKeyword& k, const ModelAlternative& a, MatchMode mode,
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

bool modelHolds(const ModelTest& t, const TestRecord& r) {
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

MatchMode modeOf(int modes, std::size_t k) {
  if (modes == 0) return MatchMode::Folded;
  if (modes == 1) return MatchMode::Exact;
  return k % 2 == 0 ? MatchMode::Folded : MatchMode::Exact;
}

std::vector<std::size_t> modelHits(const Search& search, int modes,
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

// ---------------------------------------------------------------------------------------------
// The records: generated ones of two periodicals (nine fields and eight), with fields set to the
// forms the generator does not write.

void mutate(std::vector<TestRecord>& records) {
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

std::vector<TestRecord> generatedRecords(std::string& file) {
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

// ---------------------------------------------------------------------------------------------
// The program's evaluation

bool parseSearch(const Search& search, int modes, Query& query) {
  query.clear();
  for (std::size_t k = 0; k < search.keywords.size(); ++k) {
    const std::string typed = sjis(search.keywords[k]);
    QueryKeyword keyword;
    if (parseKeyword(bytesOf(typed), typed.size(), modeOf(modes, k), search.syntax, keyword) !=
        KeywordParse::Ok) {
      ADD_FAILURE() << search.keywords[k] << " does not parse";
      return false;
    }
    if (!query.add(keyword)) return false;
  }
  return true;
}

// The hits of the filter over [begin, end), as record numbers.
void collect(const QueryFilter& filter, const std::uint8_t* begin, const std::uint8_t* end,
             const std::map<const std::uint8_t*, std::size_t>& numbers,
             std::vector<std::size_t>& hits) {
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* hit = filter.findMatchingRecord(p, end);
    if (hit == nullptr) return;
    const auto number = numbers.find(hit);
    if (number == numbers.end()) {
      ADD_FAILURE() << "a hit that is no record start";
      return;
    }
    hits.push_back(number->second);
    p = static_cast<const std::uint8_t*>(std::memchr(hit, kCR, end - hit)) + 1;
  }
}

class QueryFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = new std::string;
    records_ = new std::vector<TestRecord>(generatedRecords(*file_));
  }
  static void TearDownTestSuite() {
    delete records_;
    delete file_;
  }

  // Every way of asking the filter gives the model's hits.
  void check(const Search& search, int modes, std::size_t& found) {
    const std::vector<std::size_t> expected = modelHits(search, modes, *records_);
    found = expected.size();
    auto query = std::make_unique<Query>();
    ASSERT_TRUE(parseSearch(search, modes, *query));
    const std::uint8_t* const begin = bytesOf(*file_);
    const std::uint8_t* const end = begin + file_->size();
    std::map<const std::uint8_t*, std::size_t> numbers;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < records_->size(); ++i) {
      numbers[begin + offset] = i;
      offset += (*records_)[i].bytes.size();
    }

    auto filter = std::make_unique<QueryFilter>();
    filter->set(*query);
    std::vector<std::size_t> whole;
    collect(*filter, begin, end, numbers, whole);
    EXPECT_EQ(whole, expected) << "one run";

    // Short runs cut at record ends, the first of them deciding the order.
    filter->set(*query);
    std::vector<std::size_t> runs;
    const std::uint8_t* run = begin;
    while (run < end) {
      const std::uint8_t* cut = std::min(run + 3000, end);
      while (cut < end && cut[-1] != kCR) ++cut;
      collect(*filter, run, cut, numbers, runs);
      run = cut;
    }
    EXPECT_EQ(runs, expected) << "short runs";

    std::vector<std::size_t> single;
    offset = 0;
    for (std::size_t i = 0; i < records_->size(); ++i) {
      const std::string& bytes = (*records_)[i].bytes;
      if (filter->matchRecord(begin + offset, bytes.size())) single.push_back(i);
      offset += bytes.size();
    }
    EXPECT_EQ(single, expected) << "record by record";
  }

  static std::string* file_;
  static std::vector<TestRecord>* records_;
};

std::string* QueryFilterTest::file_ = nullptr;
std::vector<TestRecord>* QueryFilterTest::records_ = nullptr;

TEST_F(QueryFilterTest, FindsWhatTheMeaningOfTheKeywordsSelects) {
  const Search searches[] = {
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
  std::map<std::string, std::size_t> counts;
  for (const Search& search : searches) {
    for (int modes = 0; modes < 3; ++modes) {
      SCOPED_TRACE(std::string(search.name) + " (modes " + std::to_string(modes) + ")");
      std::size_t found = 0;
      check(search, modes, found);
      if (modes == 0) counts[search.name] = found;
    }
  }
  // The table is only worth as much as its searches find: a field finds fewer than anywhere, and
  // the searches that stand for a feature find something.
  EXPECT_LT(counts["the kind only"], counts["anywhere"]);
  EXPECT_LT(counts["the first page's number"], counts["a number anywhere"]);
  EXPECT_LT(counts["OR in a field"], counts["OR anywhere"]);
  EXPECT_LT(counts["the issue's example"], counts["an author"]);
  for (const char* some : {"the kind only",
                           "the first page's number",
                           "an author",
                           "a range",
                           "open downwards",
                           "the year 87",
                           "one year",
                           "text in the year",
                           "a number and text",
                           "pages from 10",
                           "page ranges",
                           "the issue is text",
                           "summary",
                           "a NOT alone",
                           "the issue's example",
                           "NOT of a range",
                           "OR of numbers",
                           "OR of text and a number",
                           "an unknown name is text",
                           "an unknown name in a field",
                           "six keywords with a NOT and an OR",
                           "literal: a field name is text",
                           "literal: a bar is text",
                           "literal: a bang is text"}) {
    EXPECT_GT(counts[some], 0u) << some;
  }
  EXPECT_EQ(counts["a range upside down"], 0u);
}

// A search allocates nothing: the dialogue sets up its storage once, at start.
TEST_F(QueryFilterTest, AllocatesNothing) {
  const Search search{"six",
                      {"コンピュータ", "!ゲーム", "題:データ|プログラム", "年:1990-",
                       "page:1-9|100-", "!筆者:編集部"}};
  auto query = std::make_unique<Query>();
  ASSERT_TRUE(parseSearch(search, 2, *query));
  auto filter = std::make_unique<QueryFilter>();
  auto marker = std::make_unique<KeywordMarker>();
  auto marks = std::make_unique<MatchMarks>();
  const std::uint8_t* const begin = bytesOf(*file_);
  const std::uint8_t* const end = begin + file_->size();
  const std::size_t before = test::allocationCount();
  filter->set(*query);
  setMarkerQuery(*query, *marker);
  std::size_t hits = 0;
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* hit = filter->findMatchingRecord(p, end);
    if (hit == nullptr) break;
    const auto* next = static_cast<const std::uint8_t*>(std::memchr(hit, kCR, end - hit)) + 1;
    hits += filter->matchRecord(hit, static_cast<std::size_t>(next - hit));
    markRecord(*marker, hit, static_cast<std::size_t>(next - hit), *marks);
    p = next;
  }
  EXPECT_EQ(test::allocationCount(), before);
  EXPECT_GT(hits, 0u);
}

}  // namespace
}  // namespace mokuji
