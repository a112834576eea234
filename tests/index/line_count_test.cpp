// The bulk line feed count against a byte-by-byte one, for every way the processor has, at every
// length up to a few registers and at every alignment, the line feeds at random places and packed
// together; the masked last bytes read nothing past the end (an inaccessible page follows them).
// Long runs, every byte an LF among them, cross the points where the byte counts are summed before
// they can wrap.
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

TEST(LineCount, LongRunsAtEveryAlignmentAndDensity) {
  // The wide ways sum their byte counts every 127 steps of 256 bytes (AVX2) and every 255
  // (AVX-512): the lengths lie on both sides of those points and of a step.
  const std::size_t lengths[] = {255,
                                 256,
                                 257,
                                 511,
                                 127 * 256,
                                 127 * 256 + 1,
                                 255 * 256 - 1,
                                 255 * 256,
                                 255 * 256 + 33,
                                 3 * 255 * 256 + 77};
  // One byte in `density` an LF (1: every byte), 0: none.
  const unsigned densities[] = {1, 2, 3, 20, 0};
  constexpr std::size_t kAlignments = 64;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t longest = 3 * 255 * 256 + 77 + kAlignments;
  const std::size_t size = (longest + page - 1) / page * page;
  void* region =
      mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(region);
  ASSERT_EQ(mprotect(bytes + size, page, PROT_NONE), 0);
  std::mt19937 random(25);
  for (const unsigned density : densities) {
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = density != 0 && random() % density == 0
                     ? kLF
                     : static_cast<std::uint8_t>(random() % 256 | 0x10);
    }
    for (const std::size_t length : lengths) {
      for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
        // Ends at the inaccessible page, or `alignment` bytes before it.
        const std::uint8_t* const end = bytes + size - (alignment % 2 == 0 ? 0 : alignment);
        const std::uint8_t* const begin = end - length - (alignment % 2 == 0 ? alignment : 0);
        std::uint64_t expected = 0;
        for (const std::uint8_t* p = begin; p < end; ++p) expected += *p == kLF ? 1 : 0;
        for (const KernelChoice choice :
             {KernelChoice::Fastest, KernelChoice::Avx2, KernelChoice::Portable}) {
          ASSERT_EQ(countLineFeeds(begin, end, choice), expected)
              << "choice " << static_cast<int>(choice) << " length " << length << " alignment "
              << alignment << " density " << density;
        }
      }
    }
  }
  munmap(region, size + page);
}

}  // namespace
}  // namespace mokuji
