// The UTF-8 candidate kernels against the one-lane test: over random plans (anchor sets of one to
// eight bytes, the bytes after at one offset or at several, none at all; with and without their
// shuffle tables) and random text from a few bytes, so that candidates are many, every kernel the
// processor runs names exactly the lanes utf8CandidateAt passes, in calls of any number of
// blocks, and reads nothing at or past the end (the text is a vector of its own size, for the
// sanitizers).
#include "match/utf8_candidates.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mokuji {
namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// The bytes text and plans are drawn from: UTF-8 last bytes, lead bytes and ASCII.
constexpr std::uint8_t kAlphabet[] = {0x80, 0x81, 0x82, 0x83, 0x91, 0xA0, 0xB1, 0xBB,
                                      0xBF, 0xE3, 0xEF, 0x41, 0x61, 0x0A, 0x90, 0x92};

Utf8CandidatePlan randomPlan(Random& random) {
  Utf8CandidatePlan plan;
  plan.anchorCount = static_cast<std::uint8_t>(1 + random.below(kUtf8AnchorEnds));
  for (std::size_t i = 0; i < plan.anchorCount; ++i) {
    plan.last[i] = kAlphabet[random.below(std::size(kAlphabet))];
  }
  plan.nextCount = static_cast<std::uint8_t>(random.below(kUtf8NextEnds + 1));
  const bool oneOffset = random.below(2) == 0;
  const std::uint8_t offset = static_cast<std::uint8_t>(1 + random.below(kUtf8NextReach));
  for (std::size_t j = 0; j < plan.nextCount; ++j) {
    plan.offset[j] =
        oneOffset ? offset : static_cast<std::uint8_t>(1 + random.below(kUtf8NextReach));
    plan.next[j] = kAlphabet[random.below(std::size(kAlphabet))];
  }
  if (random.below(2) == 0) utf8HashPlan(plan);
  return plan;
}

TEST(Utf8Candidates, EveryKernelNamesTheLanesTheOneLaneTestPasses) {
  Random random(20);
  for (int trial = 0; trial < 3000; ++trial) {
    const Utf8CandidatePlan plan = randomPlan(random);
    std::vector<std::uint8_t> text(random.below(700));
    for (std::uint8_t& b : text) b = kAlphabet[random.below(std::size(kAlphabet))];
    const std::uint8_t* const begin = text.data();
    const std::uint8_t* const end = begin + text.size();
    std::vector<bool> expected(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      expected[i] = utf8CandidateAt(plan, begin + i, end);

    for (const Utf8KernelChoice choice :
         {Utf8KernelChoice::Fastest, Utf8KernelChoice::Avx2, Utf8KernelChoice::Portable}) {
      SCOPED_TRACE(::testing::Message()
                   << "trial " << trial << " choice " << static_cast<int>(choice) << " anchors "
                   << int{plan.anchorCount} << " nexts " << int{plan.nextCount} << " hashed "
                   << plan.anchorHash.usable << plan.nextHash.usable);
      const Utf8CandidateKernel kernel = selectUtf8Kernel(plan, choice);
      ASSERT_NE(kernel.scan, nullptr);
      std::vector<bool> found(text.size());
      const std::uint8_t* p = begin;
      Utf8CandidateBlock blocks[64];
      for (;;) {
        const std::size_t maxBlocks = 1 + random.below(std::size(blocks));
        std::size_t tested = 0;
        const std::size_t count = kernel.scan(plan, p, end, maxBlocks, blocks, &tested);
        ASSERT_LE(count, maxBlocks);
        ASSERT_LE(tested, static_cast<std::size_t>(end - p));
        for (std::size_t i = 0; i < count; ++i) {
          for (std::uint64_t mask = blocks[i].mask; mask != 0; mask &= mask - 1) {
            const std::size_t lane = blocks[i].offset + std::countr_zero(mask);
            ASSERT_LT(lane, tested);
            found[static_cast<std::size_t>(p - begin) + lane] = true;
          }
        }
        p += tested;
        if (tested < maxBlocks * kernel.width) break;
      }
      // The lanes the kernels left are tested one at a time, as the matcher does.
      for (; p < end; ++p)
        found[static_cast<std::size_t>(p - begin)] = utf8CandidateAt(plan, p, end);
      EXPECT_EQ(found, expected);
    }
  }
}

}  // namespace
}  // namespace mokuji
