// Searching runs of CR and of LF records with the Shift-JIS Matcher.
#include "match/sjis_keyword.hpp"

#include <algorithm>
#include <cstring>

namespace mokuji {

namespace {

// The Matcher tunes its plan to the byte counts of the first run it searches; a run of LF
// records is given to it once as this much of its start with the LFs as CRs.
constexpr std::size_t kTuningSample = 32768;
// The pieces of a run that holds a hit.
constexpr std::size_t kPiece = 4096;

const std::uint8_t* afterLf(const std::uint8_t* p, const std::uint8_t* end) {
  const void* lf = std::memchr(p, kLF, static_cast<std::size_t>(end - p));
  return lf == nullptr ? end : static_cast<const std::uint8_t*>(lf) + 1;
}

}  // namespace

const std::uint8_t* SjisKeywordMatcher::findMatchingRecord(const std::uint8_t* begin,
                                                           const std::uint8_t* end,
                                                           std::uint8_t lineEnd) const {
  if (lineEnd == kCR) return matcher_.findMatchingRecord(begin, end);
  // Bytes after the last LF belong to no record.
  const void* last = memrchr(begin, kLF, static_cast<std::size_t>(end - begin));
  if (last == nullptr) return nullptr;
  return findInLfRecords(begin, static_cast<const std::uint8_t*>(last) + 1);
}

const std::uint8_t* SjisKeywordMatcher::findInLfRecords(const std::uint8_t* begin,
                                                        const std::uint8_t* end) const {
  if (!tunedForLf_) {
    tunedForLf_ = true;
    std::uint8_t sample[kTuningSample];
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - begin), sizeof sample);
    std::memcpy(sample, begin, n);
    for (std::size_t i = 0; i < n; ++i) {
      if (sample[i] == kLF) sample[i] = kCR;
    }
    (void)matcher_.findMatchingRecord(sample, sample + n);
  }
  if (!matcher_.matchRecord(begin, static_cast<std::size_t>(end - begin))) return nullptr;
  for (const std::uint8_t* piece = begin; piece < end;) {
    const std::uint8_t* pieceEnd =
        static_cast<std::size_t>(end - piece) > kPiece ? afterLf(piece + kPiece, end) : end;
    if (matcher_.matchRecord(piece, static_cast<std::size_t>(pieceEnd - piece))) {
      for (const std::uint8_t* record = piece; record < pieceEnd;) {
        const std::uint8_t* next = afterLf(record, pieceEnd);
        if (matcher_.matchRecord(record, static_cast<std::size_t>(next - record))) return record;
        record = next;
      }
    }
    piece = pieceEnd;
  }
  return nullptr;
}

}  // namespace mokuji
