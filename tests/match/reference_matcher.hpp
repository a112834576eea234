// The matchers written plainly as the rules read: a walk over the record one character at a time
// with a position p and a remaining length r, one attempt per character start, folding every
// character the moment the walk reaches it. The differential tests hold the matcher's fast paths
// to these answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/matcher.hpp"

namespace mokuji::reference {

// K is the WorkingKeyword without its CR (folded units, or the typed bytes).
bool matchFolded(const std::uint8_t* keyword, std::size_t keywordLength, const std::uint8_t* record,
                 std::size_t length);
bool matchExact(const std::uint8_t* keyword, std::size_t keywordLength, const std::uint8_t* record,
                std::size_t length);
bool matchRecord(MatchMode mode, const std::uint8_t* keyword, std::size_t keywordLength,
                 const std::uint8_t* record, std::size_t length);

// The first record of [begin, end), records cut after every CR, that matches; nullptr if none.
// Bytes after the last CR are no record.
const std::uint8_t* findMatchingRecord(MatchMode mode, const std::uint8_t* keyword,
                                       std::size_t keywordLength, const std::uint8_t* begin,
                                       const std::uint8_t* end);

}  // namespace mokuji::reference
