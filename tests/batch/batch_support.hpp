// Shared pieces of the batch tests: generated index files (with records laid across the scan's
// window edges), and the two answers to a set of keywords over a file on disk: the dialogue's
// (a scan for the first keyword, then one narrowing pass for each further one) and the batch's
// (one pass with all of them in a KeywordSet).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/hit_table.hpp"
#include "index/index_format.hpp"
#include "index/index_watch.hpp"
#include "index/keyword_filters.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/twin_keyword.hpp"
#include "platform/batch_io.hpp"
#include "platform/data_file.hpp"
#include "text/sjis.hpp"

namespace mokuji::testing {

// The generator's output for the arguments; fails the test when it does not exit 0.
inline std::string generateIndex(const std::string& args) {
  const std::string command = std::string(MOKUJI_GEN_INDEX) + " " + args;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// Where the scan's windows start: each at the start of the record that the window before it cut
// off (a record whose CR is a window's last byte is not cut).
inline std::vector<std::size_t> windowStarts(std::string_view file) {
  std::vector<std::size_t> starts{0};
  for (std::size_t start = 0; start + kWindowReadBytes < file.size();) {
    const std::size_t lastCr = file.rfind('\r', start + kWindowReadBytes - 1);
    if (lastCr == std::string_view::npos || lastCr < start) break;
    start = lastCr + 1;
    starts.push_back(start);
  }
  return starts;
}

// Overwrites whole Shift-JIS characters of the record around `at` with `text` (ASCII, padded with
// 'x'), so that the record keeps its length and its CR, and the file stays well-formed. The
// characters replaced cover at least text.size() bytes starting at or before `at`.
inline void overwriteAround(std::string& file, std::size_t at, std::string_view text) {
  std::size_t recordStart = file.rfind('\r', at);
  recordStart = recordStart == std::string::npos ? 0 : recordStart + 2;  // after CR LF
  // The character starts of the record, by the lead-byte rule.
  std::vector<std::size_t> starts;
  for (std::size_t p = recordStart; file[p] != '\r';) {
    starts.push_back(p);
    p += isLeadByte(static_cast<std::uint8_t>(file[p])) ? 2 : 1;
  }
  std::size_t first = 0;
  while (first + 1 < starts.size() && starts[first + 1] <= at - (text.size() / 2)) ++first;
  std::size_t end = starts[first];
  std::size_t k = first;
  while (end - starts[first] < text.size() && k < starts.size()) {
    ++k;
    end = k < starts.size() ? starts[k] : file.find('\r', starts[first]);
  }
  ASSERT_GE(end - starts[first], text.size()) << "a record too short at " << at;
  std::string replacement(text);
  replacement.resize(end - starts[first], 'x');
  ASSERT_EQ(replacement.find_first_of(",\r\n"), std::string::npos);
  file.replace(starts[first], replacement.size(), replacement);
}

// A hit: the record's offset and length.
struct Found {
  std::uint64_t offset;
  std::size_t length;
  bool operator==(const Found&) const = default;
};

inline void PrintTo(const Found& f, std::ostream* os) {
  *os << "{" << f.offset << ", " << f.length << "}";
}

// A keyword as the dialogue would have it typed: Shift-JIS bytes and the mode.
struct Keyword {
  std::string bytes;
  MatchMode mode;
};

// Prepared matchers for up to six keywords; they point into their lines, so they stay together.
struct PreparedKeywords {
  LineInput lines[kMaxKeywords];
  TwinKeyword matchers[kMaxKeywords];
  std::size_t count = 0;

  explicit PreparedKeywords(const std::vector<Keyword>& keywords) {
    for (const Keyword& k : keywords) {
      LineInput& line = lines[count];
      line = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(k.bytes.size()), {}};
      std::memcpy(line.text, k.bytes.data(), k.bytes.size());
      line.text[k.bytes.size()] = kCR;
      matchers[count].inShiftJis = matchers[count].shiftJis.prepareKeyword(line, k.mode);
      EXPECT_TRUE(matchers[count].inShiftJis);
      ++count;
    }
  }
};

// The dialogue's answer: scanFile for the first keyword, narrowHits for each further one.
inline std::vector<Found> dialogueAnswer(const std::string& path,
                                         const std::vector<Keyword>& keywords) {
  PreparedKeywords prepared(keywords);
  DataFile files;
  const char* reason = nullptr;
  const int handle = files.open(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(),
                                FilePolicy::Streams, reason);
  EXPECT_GE(handle, 0) << path;
  auto window = std::make_unique<ReadWindow>();
  auto hits = std::make_unique<HitTable>();
  IndexWatch watch;
  watchFile(files, handle, watch);
  IndexFormat format(IndexEncodingChoice::ShiftJis);
  KeywordFilters first;
  first.add(prepared.matchers[0]);
  EXPECT_EQ(scanFile(files, handle, *window, *hits, first, format), ScanOutcome::Finished);
  watch.lineEnd = format.lineEnd();
  for (std::size_t k = 1; k < prepared.count; ++k) {
    EXPECT_EQ(narrowHits(files, handle, *hits, *window, prepared.matchers[k].shiftJis, watch),
              NarrowOutcome::Finished);
  }
  std::vector<Found> found;
  for (HitTable::Position p = hits->first(); !hits->isEnd(p); p = hits->next(p)) {
    found.push_back(Found{hits->entry(p).offset, hits->entry(p).length});
  }
  return found;
}

// Collects every hit the scan hands over, checking that each is whole and lies where it says.
class Collector final : public ScanSink {
 public:
  explicit Collector(const std::string& file) : file_(file) {}
  bool takeHit(const ScanHit& hit) override {
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(hit.record), hit.length),
              std::string_view(file_).substr(hit.offset, hit.length));
    found.push_back(Found{hit.offset, hit.length});
    return true;
  }
  std::vector<Found> found;

 private:
  const std::string& file_;
};

// The batch's answer: one pass with every keyword in a KeywordSet.
inline std::vector<Found> batchAnswer(const std::string& path, const std::string& contents,
                                      const std::vector<Keyword>& keywords) {
  PreparedKeywords prepared(keywords);
  KeywordFilters set;
  for (std::size_t k = 0; k < prepared.count; ++k) set.add(prepared.matchers[k]);
  DataFile files;
  const char* reason = nullptr;
  const int handle = files.open(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(),
                                FilePolicy::Streams, reason);
  EXPECT_GE(handle, 0) << path;
  auto window = std::make_unique<ReadWindow>();
  Collector collector(contents);
  IndexFormat format(IndexEncodingChoice::ShiftJis);
  EXPECT_EQ(scanRecords(files, handle, *window, set, collector, format), ScanEnd::Finished);
  return collector.found;
}

}  // namespace mokuji::testing
