// Console primitives through the scripted platform.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "platform/scripted_platform.hpp"

namespace mokuji {
namespace {

TEST(PrintCountFullWidth, WritesFullWidthDigitsWithoutLeadingZeros) {
  const struct {
    std::uint16_t n;
    const char* bytes;
  } cases[] = {
      {0, "\x82\x4f"},
      {1234, "\x82\x50\x82\x51\x82\x52\x82\x53"},
      {10000, "\x82\x50\x82\x4f\x82\x4f\x82\x4f\x82\x4f"},
      {65535, "\x82\x55\x82\x54\x82\x54\x82\x52\x82\x54"},
  };
  for (const auto& c : cases) {
    ScriptedPlatform platform;
    Console console(platform);
    console.printCountFullWidth(c.n);
    EXPECT_EQ(platform.screen(), c.bytes) << c.n;
  }
}

}  // namespace
}  // namespace mokuji
