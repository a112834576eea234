// Reading a field as a number: digits of either width with spaces of either width around them,
// and nothing else.
#include "match/field_number.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "match/match_support.hpp"

namespace mokuji {
namespace {

using test::bytesOf;
using test::sjis;

TEST(FieldNumber, OnlyDigitsWithSpacesAroundThem) {
  const struct {
    std::string field;  // UTF-8
    std::optional<std::uint64_t> value;
    std::size_t digitsBegin = 0;  // in the Shift-JIS bytes
    std::size_t digitsEnd = 0;
  } cases[] = {
      {"1987", 1987, 0, 4},
      {" 1986", 1986, 1, 5},
      {"１９８７", 1987, 0, 8},
      {"19８9", 1989, 0, 5},
      {"　1990 ", 1990, 2, 6},
      {"87", 87},
      {"0087", 87},
      {"0", 0},
      {"999999999999999999", 999'999'999'999'999'999ULL},  // eighteen digits
      {"0000999999999999999999", 999'999'999'999'999'999ULL},
      {"1000000000000000000", std::nullopt},  // nineteen
      {"1985年", std::nullopt},
      {"昭和60", std::nullopt},
      {"19 85", std::nullopt},
      {"12a", std::nullopt},
      {"-12", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"\t12", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string bytes = sjis(c.field);
    const FieldNumber number = readFieldNumber(bytesOf(bytes), bytesOf(bytes) + bytes.size());
    EXPECT_EQ(number.valid, c.value.has_value());
    if (!c.value) continue;
    EXPECT_EQ(number.value, *c.value);
    EXPECT_EQ(number.stop, bytesOf(bytes) + bytes.size());
    if (c.digitsEnd != 0) {
      EXPECT_EQ(number.digitsBegin, c.digitsBegin);
      EXPECT_EQ(number.digitsEnd, c.digitsEnd);
    }
  }
}

// The field ends at a comma or CR, which is how the year is read from the record's start; a lead
// byte at the end (its second half missing or the CR) is no digit, and nothing past the end is
// read.
TEST(FieldNumber, EndsAtACommaOrCrAndNeverReadsPastTheEnd) {
  const std::string record = "1990,12\r";
  const FieldNumber first = readFieldNumber(bytesOf(record), bytesOf(record) + record.size());
  EXPECT_TRUE(first.valid);
  EXPECT_EQ(first.value, 1990u);
  EXPECT_EQ(first.stop, bytesOf(record) + 4);
  const FieldNumber last = readFieldNumber(bytesOf(record) + 5, bytesOf(record) + record.size());
  EXPECT_TRUE(last.valid);
  EXPECT_EQ(last.value, 12u);
  EXPECT_EQ(last.stop, bytesOf(record) + 7);

  const std::string loneLead = "12\x82\r";
  EXPECT_FALSE(readFieldNumber(bytesOf(loneLead), bytesOf(loneLead) + loneLead.size()).valid);
  test::GuardedBytes guarded("12\x82", test::GuardedBytes::Against::End);
  EXPECT_FALSE(readFieldNumber(guarded.data(), guarded.data() + guarded.size()).valid);
}

}  // namespace
}  // namespace mokuji
