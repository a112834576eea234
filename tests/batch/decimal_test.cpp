// The formats' decimal numbers: every length of number, on both sides of each power of ten, as
// printf writes them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "batch/hit_printer.hpp"

namespace mokuji {
namespace {

TEST(WriteDecimal, EveryLengthAsPrintfWritesIt) {
  std::vector<std::uint64_t> values = {0, std::numeric_limits<std::uint64_t>::max(),
                                       std::numeric_limits<std::uint64_t>::max() - 1};
  // 1 to 10^19, the largest power of ten a 64-bit number holds.
  for (std::uint64_t power = 1;; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
    if (power == 10'000'000'000'000'000'000ULL) break;
  }
  for (const std::uint64_t value : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRIu64, value);
    char written[24];
    const char* const end = writeDecimal(written, value);
    EXPECT_EQ(std::string(static_cast<const char*>(written), end), expected);
  }
}

}  // namespace
}  // namespace mokuji
