// One pass with every keyword: the lead keyword's search, then the others on its records.
#include "match/keyword_set.hpp"

#include <cstring>

#include "text/sjis.hpp"

namespace mokuji {

namespace {

// How much of the first run decides the lead: enough records to tell a common keyword from a
// rare one, little enough to cost nothing beside the pass.
constexpr std::size_t kLeadSample = 64 * 1024;

const std::uint8_t* recordEnd(const std::uint8_t* record, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(std::memchr(record, kCR, end - record)) + 1;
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
    while (sampleEnd > begin && sampleEnd[-1] != kCR) --sampleEnd;
    if (sampleEnd == begin) sampleEnd = end;
  }
  std::size_t fewest = static_cast<std::size_t>(-1);
  for (std::size_t k = 0; k < count_; ++k) {
    std::size_t hits = 0;
    for (const std::uint8_t* p = begin; p < sampleEnd;) {
      const std::uint8_t* hit = matchers_[k]->findMatchingRecord(p, sampleEnd);
      if (hit == nullptr) break;
      ++hits;
      p = recordEnd(hit, sampleEnd);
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
  const Matcher& lead = *matchers_[lead_];
  while (begin < end) {
    const std::uint8_t* record = lead.findMatchingRecord(begin, end);
    if (record == nullptr) return nullptr;
    const std::uint8_t* next = recordEnd(record, end);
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
