// The program's fixed limits, one name each. Every buffer whose size follows from a limit is
// derived from it here or where it is declared, and every message that states a limit formats it
// from these constants.
#pragma once

#include <cstddef>

namespace mokuji {

// Keywords of one search, and the Shift-JIS bytes of one keyword as typed. A keyword for a UTF-8
// index is taken when its Shift-JIS twin would be (a character CP932 cannot hold counting two
// bytes, as the 〓 the twin shows); its own UTF-8 bytes are then at most three for each of those.
inline constexpr std::size_t kMaxKeywords = 6;
inline constexpr std::size_t kKeywordBytes = 20;
inline constexpr std::size_t kKeywordUtf8Bytes = 3 * kKeywordBytes;

// Hits the dialogue remembers of one search.
inline constexpr std::size_t kHitTableCapacity = 10000;

// The data file is read into a window of kWindowCapacity bytes, kWindowReadBytes at a time.
inline constexpr std::size_t kWindowCapacity = 65536;
inline constexpr std::size_t kWindowReadBytes = kWindowCapacity - 1;

// The longest record taken, from the byte after the previous line end through its own: one byte
// less than a read, so that its length never equals the EndMarker's length word (kWindowReadBytes).
inline constexpr std::size_t kMaxRecordLength = kWindowReadBytes - 1;

}  // namespace mokuji
