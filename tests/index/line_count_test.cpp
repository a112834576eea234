// The bulk line feed count against a byte-by-byte one, for every way the processor has, at every
// length up to a few registers and at every alignment, the line feeds at random places and packed
// together; the masked last bytes read nothing past the end (an inaccessible page follows them).
#include "index/line_count.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "text/sjis.hpp"

namespace mokuji {
namespace {

TEST(LineCount, EveryWayCountsWhatAByteByByteCountDoes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* region =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(region);
  ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
  std::uint8_t* const end = bytes + page;
  std::mt19937 random(10);
  for (const KernelChoice choice :
       {KernelChoice::Fastest, KernelChoice::Avx2, KernelChoice::Portable}) {
    for (int round = 0; round < 400; ++round) {
      const unsigned density =
          round % 4 == 0 ? 1 : (round % 4 == 1 ? 2 : (round % 4 == 2 ? 20 : 255));
      for (std::size_t i = 0; i < page; ++i) {
        bytes[i] = random() % density == 0 ? kLF : static_cast<std::uint8_t>(random() % 256 | 0x10);
      }
      const std::size_t length = random() % 300;
      const std::uint8_t* const begin = end - length;  // ends at the inaccessible page
      std::uint64_t expected = 0;
      for (const std::uint8_t* p = begin; p < end; ++p) expected += *p == kLF ? 1 : 0;
      ASSERT_EQ(countLineFeeds(begin, end, choice), expected)
          << "choice " << static_cast<int>(choice) << " length " << length;
    }
  }
  munmap(region, 2 * page);
}

}  // namespace
}  // namespace mokuji
