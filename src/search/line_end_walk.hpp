// The line ends of a run of records, in order, found 64 bytes at a time: a search that looks at
// every record (a year range) steps from record to record by them instead of calling memchr once
// a record, whose start-up costs more than a short record's bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mokuji {

class LineEndWalk {
 public:
  // The walk over [from, bound); reads nothing outside it.
  LineEndWalk(const std::uint8_t* from, const std::uint8_t* bound, std::uint8_t lineEnd)
      : next_(from), bound_(bound), lineEnd_(lineEnd) {}

  // The next line end, or nullptr after the last.
  const std::uint8_t* next() {
    while (mask_ == 0) {
      if (next_ >= bound_) return nullptr;
      block_ = next_;
      const auto left = static_cast<std::size_t>(bound_ - next_);
      if (left >= kBlock) {
        mask_ = blockMask(next_);
        next_ += kBlock;
      } else {
        for (std::size_t i = 0; i < left; ++i) {
          if (next_[i] == lineEnd_) mask_ |= std::uint64_t{1} << i;
        }
        next_ = bound_;
      }
    }
    const int at = std::countr_zero(mask_);
    mask_ &= mask_ - 1;
    return block_ + at;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  // Bit i set where block[i] is the line end.
  std::uint64_t blockMask(const std::uint8_t* block) const {
#if defined(__SSE2__)
    const __m128i end = _mm_set1_epi8(static_cast<char>(lineEnd_));
    const auto part = [&](std::ptrdiff_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
      return std::uint64_t{
          static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, end)))};
    };
    return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      if (block[i] == lineEnd_) mask |= std::uint64_t{1} << i;
    }
    return mask;
#endif
  }

  const std::uint8_t* next_;  // the first byte not yet in a mask
  const std::uint8_t* bound_;
  const std::uint8_t* block_ = nullptr;  // where mask_'s bit 0 stands
  std::uint64_t mask_ = 0;               // the line ends of the block not yet handed out
  std::uint8_t lineEnd_;
};

}  // namespace mokuji
