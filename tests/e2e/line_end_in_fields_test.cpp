// No batch format shows a record's line end as field data: a lone lead byte just before the CR
// stays a stand-in (JSON and line) or is left out (record, as on paper), in the last field of a
// short, an 8-field and a 9-field record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.hpp"

namespace mokuji {
namespace {

using testing::Invocation;

testing::PipedResult run(std::vector<std::string> args, const std::string& input) {
  return testing::runPiped(
      Invocation{std::move(args), {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"}, ""}, input);
}

TEST(LineEndInFields, ALoneLeadByteBeforeTheCrIsNoFieldData) {
  const struct {
    const char* name;
    std::string record;
    std::string line;
    std::string json;  // the fields and numbers after "offset"
    std::string lastPrinted;
  } cases[] = {
      {"two fields", "1990,ab\x88\r\n", "1990,ab?",
       R"("year":"1990","issue":"ab?","title":"","subtitle":"","kind":"","first_page":"",)"
       R"("pages":"","author":"","year_number":1990,"first_page_number":null,"pages_number":null)",
       "月　　　　　号　：　ab\n"},
      {"eight fields", "1990,4,t,s,k,1,2,ab\x88\r\n", "1990,4,t,s,k,1,2,ab?",
       R"("year":"1990","issue":"4","title":"t","subtitle":"s","kind":"k","first_page":"1",)"
       R"("pages":"2","author":"ab?","year_number":1990,"first_page_number":1,"pages_number":2)",
       "筆　　者　　名　：　ab\n"},
      {"nine fields", "1990,4,t,s,k,1,2,a,ab\x88\r\n", "1990,4,t,s,k,1,2,a,ab?",
       R"("year":"1990","issue":"4","title":"t","subtitle":"s","kind":"k","first_page":"1",)"
       R"("pages":"2","author":"a","summary":"ab?","year_number":1990,"first_page_number":1,)"
       R"("pages_number":2)",
       "概　　　　　要　：  ab\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> search = {"-e", "199", "-"};
    auto args = [&](const char* format, bool shiftJis) {
      std::vector<std::string> a = {std::string("--format=") + format};
      if (shiftJis) a.push_back("--encoding=shift_jis");
      a.insert(a.end(), search.begin(), search.end());
      return a;
    };
    const testing::PipedResult line = run(args("line", true), c.record);
    EXPECT_EQ(line.out, c.line + "\n");
    EXPECT_EQ(line.code, 0);
    const testing::PipedResult json = run(args("json", true), c.record);
    EXPECT_EQ(
        json.out,
        "{\"file\":\"-\",\"periodical\":null,\"periodical_title\":null,\"line\":1,\"offset\":0," +
            c.json + "}\n");
    EXPECT_EQ(json.code, 0);
    // The record format (here in UTF-8): the lone lead byte is left out, as on paper.
    const testing::PipedResult record = run(args("record", false), c.record);
    EXPECT_EQ(record.code, 0);
    EXPECT_NE(record.out.find(c.lastPrinted), std::string::npos) << record.out;
    EXPECT_EQ(record.out.find('?'), std::string::npos) << record.out;
    EXPECT_EQ(record.out.find('\r'), std::string::npos) << record.out;
  }
}

}  // namespace
}  // namespace mokuji
