// One pass with every keyword: the lead keyword's search, then the others on its records.
#include "match/keyword_set.hpp"

#include <cstring>

#include "text/sjis.hpp"

namespace mokuji {

namespace {

// How much of the first run decides the lead: enough records to tell a common keyword from a
// rare one, little enough to cost nothing beside the pass.
constexpr std::size_t kLeadSample = 64 * 1024;

const std::uint8_t* recordEnd(const std::uint8_t* record, const std::uint8_t* end,
                              std::uint8_t lineEnd) {
  return static_cast<const std::uint8_t*>(std::memchr(record, lineEnd, end - record)) + 1;
}

}  // namespace

void KeywordSet::chooseLead(const std::uint8_t* begin, const std::uint8_t* end) const {
  // Chosen aside and taken at the end: a read of the sample that is cut off (a mapped file that
  // shrinks, FileReader::readMapped) leaves the choice to be made again.
  if (count_ < 2) {
    lead_ = 0;
    leadChosen_ = true;
    return;
  }
  std::size_t lead = 0;
  // The sample ends at a record's end.
  const std::uint8_t* sampleEnd = end;
  if (static_cast<std::size_t>(end - begin) > kLeadSample) {
    sampleEnd = begin + kLeadSample;
    while (sampleEnd > begin && sampleEnd[-1] != lineEnd_) --sampleEnd;
    if (sampleEnd == begin) sampleEnd = end;
  }
  std::size_t fewest = static_cast<std::size_t>(-1);
  for (std::size_t k = 0; k < count_; ++k) {
    std::size_t hits = 0;
    for (const std::uint8_t* p = begin; p < sampleEnd;) {
      const std::uint8_t* hit = matchers_[k]->findMatchingRecord(p, sampleEnd, lineEnd_);
      if (hit == nullptr) break;
      ++hits;
      p = recordEnd(hit, sampleEnd, lineEnd_);
    }
    if (hits < fewest) {
      fewest = hits;
      lead = k;
    }
  }
  lead_ = lead;
  leadChosen_ = true;
}

const std::uint8_t* KeywordSet::findMatchingRecord(const std::uint8_t* begin,
                                                   const std::uint8_t* end) const {
  if (count_ == 0) return nullptr;
  if (!leadChosen_) chooseLead(begin, end);
  const KeywordMatcher& lead = *matchers_[lead_];
  while (begin < end) {
    const std::uint8_t* record = lead.findMatchingRecord(begin, end, lineEnd_);
    if (record == nullptr) return nullptr;
    const std::uint8_t* next = recordEnd(record, end, lineEnd_);
    bool all = true;
    for (std::size_t k = 0; k < count_ && all; ++k) {
      if (k != lead_)
        all = matchers_[k]->matchRecord(record, static_cast<std::size_t>(next - record));
    }
    if (all) return record;
    begin = next;
  }
  return nullptr;
}

}  // namespace mokuji
