// Shared pieces of the index tests: a builder of small index files that remembers which records
// carry the keyword, and a fixture that scans and narrows them through the scripted platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/index_format.hpp"
#include "index/index_watch.hpp"
#include "index/keyword_filters.hpp"
#include "index/read_window.hpp"
#include "index/scan.hpp"
#include "match/twin_keyword.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji::testing {

inline constexpr std::string_view kKeyword = "HIT";
inline constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

struct Span {
  std::uint64_t offset;
  std::size_t length;
  bool operator==(const Span&) const = default;
};

inline void PrintTo(const Span& s, std::ostream* os) {
  *os << "{" << s.offset << ", " << s.length << "}";
}

// What a record holds: nothing to find, the keyword, or the keyword in a record too long to be
// taken. A long one carries it at its start and just before its CR, so that a scan taking the
// record, or the tail of it behind a window edge, stores a hit that is not expected.
enum class Carry : std::uint8_t { Plain, Hit, TooLong };

// An index file built record by record. Each record is LF (except at offset 0), a body, CR, and is
// exactly the length asked for; `expected` lists the records a scan for kKeyword must find.
struct IndexFile {
  std::string bytes;
  std::vector<Span> expected;

  std::uint64_t record(std::size_t length, Carry carry) {
    const std::uint64_t offset = bytes.size();
    const std::size_t frame = bytes.empty() ? 1 : 2;
    const std::size_t keywords = carry == Carry::Plain ? 0 : (carry == Carry::Hit ? 1 : 2);
    EXPECT_GE(length, frame + keywords * kKeyword.size());
    if (!bytes.empty()) bytes += '\n';
    std::string body;
    if (keywords > 0) body = kKeyword;
    static constexpr std::string_view kFill = "1990,4,abcdefg,hijklmn,opq,12,3,rstuvw,xyz,";
    const std::size_t fillEnd = length - frame - (keywords > 1 ? kKeyword.size() : 0);
    while (body.size() < fillEnd) body += kFill[(offset + body.size()) % kFill.size()];
    if (keywords > 1) body += kKeyword;
    bytes += body;
    bytes += '\r';
    if (carry == Carry::Hit) expected.push_back(Span{offset, length});
    return offset;
  }

  // Plain records up to `offset`, where the next record will start.
  void fillTo(std::uint64_t offset) {
    while (bytes.size() < offset) {
      const std::uint64_t left = offset - bytes.size();
      record(left <= 200 ? left : (left <= 400 ? left / 2 : 200), Carry::Plain);
    }
    EXPECT_EQ(bytes.size(), offset);
  }
};

// A record is the bytes after the previous CR (or from the file's start) through its own CR.
inline ::testing::AssertionResult isWholeRecord(const std::string& file, const HitEntry& e) {
  if (e.offset + e.length > file.size()) return ::testing::AssertionFailure() << "past the end";
  if (e.offset > 0 && file[e.offset - 1] != '\r') {
    return ::testing::AssertionFailure() << "does not start after a CR";
  }
  const std::string_view record(file.data() + e.offset, e.length);
  if (record.empty() || record.back() != '\r' || record.find('\r') != record.size() - 1) {
    return ::testing::AssertionFailure() << "does not end at its first CR";
  }
  return ::testing::AssertionSuccess();
}

// One data file opened on a scripted platform, with the table, the window and a matcher. Each
// test case makes its own.
class IndexRig {
 public:
  static constexpr const char* kName = "TEST.TXT";

  IndexRig() = default;
  IndexRig(const IndexRig&) = delete;
  IndexRig& operator=(const IndexRig&) = delete;

  void open(std::string contents) {
    contents_ = std::move(contents);
    platform.addFile(kName, contents_);
    openName(contents_.size());
  }

  void openSparse(std::uint64_t size,
                  const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
    platform.addSparseFile(kName, size, pieces);
    openName(size);
  }

  const std::string& contents() const { return contents_; }

  // Prepares an exact-mode keyword, as the dialogue does with a typed line.
  void prepare(std::string_view text) {
    line_ = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(text.size()), {}};
    std::memcpy(line_.text, text.data(), text.size());
    line_.text[text.size()] = kCR;
    // The same keyword for a UTF-8 file (the tests' keywords are ASCII).
    keyword.inUtf8 = keyword.utf8.prepare(line_.text, line_.count, MatchMode::Exact);
    keyword.inShiftJis = keyword.shiftJis.prepareKeyword(line_, MatchMode::Exact);
    ASSERT_TRUE(keyword.inShiftJis);
  }

  // As the dialogue scans: the file's stamp taken first.
  ScanOutcome scan(std::string_view text = kKeyword) {
    prepare(text);
    watchFile(platform, file, watch);
    KeywordFilters filters;
    filters.add(keyword);
    outcome = scanFile(platform, file, *window, *hits, filters, format);
    watch.lineEnd = format.lineEnd();
    return outcome;
  }

  NarrowOutcome narrow(std::string_view text) {
    prepare(text);
    return narrowHits(platform, file, *hits, *window, keyword.shiftJis, watch);
  }

  // The table up to its EndMarker, which must stand right after hitCount() entries.
  std::vector<Span> table() const {
    std::vector<Span> spans;
    HitTable::Position p = hits->first();
    for (; !hits->isEnd(p); p = hits->next(p)) {
      spans.push_back(Span{hits->entry(p).offset, hits->entry(p).length});
      if (spans.size() > kHitTableCapacity) break;
    }
    EXPECT_EQ(spans.size(), hits->hitCount());
    return spans;
  }

  // The file offset of every read attempt, in order.
  std::vector<std::uint64_t> readOffsets;
  // The read numbered failAtRead (from 0) and the failures - 1 reads after it fail.
  int failAtRead = -1;
  int failures = 0;
  ScanOutcome outcome = ScanOutcome::Finished;  // of the last scan

  ScriptedPlatform platform;
  Console console{platform};
  std::unique_ptr<HitTable> hits = std::make_unique<HitTable>();
  std::unique_ptr<ReadWindow> window = std::make_unique<ReadWindow>();
  TwinKeyword keyword;
  // Shift-JIS (unless a test says otherwise), with the line end the first window settles.
  IndexFormat format{IndexEncodingChoice::ShiftJis};
  IndexWatch watch;
  int file = -1;

 private:
  void openName(std::uint64_t size) {
    file = console.openFile(reinterpret_cast<const std::uint8_t*>(kName), std::strlen(kName),
                            NameOrigin::CommandLine);
    ASSERT_GE(file, 0);
    // A scan that repeats or goes back reads without end; a sound one needs about one read per
    // window, and narrowing one per hit.
    readLimit_ = static_cast<int>(size / kWindowReadBytes) * 2 + 2 * kHitTableCapacity + 100;
    platform.setReadHook(&IndexRig::onRead, this);
  }

  static void onRead(ScriptedPlatform& platform, int readNumber, void* context) {
    auto& self = *static_cast<IndexRig*>(context);
    if (readNumber > self.readLimit_) throw std::runtime_error("the reading does not end");
    if (readNumber == self.failAtRead) platform.failReads(self.failures);
    self.readOffsets.push_back(platform.position(self.file));
  }

  std::string contents_;
  LineInput line_;
  int readLimit_ = 0;
};

// The bytes the hit's entry names, read back through readHitRecord.
inline std::string readBack(IndexRig& rig, const HitEntry& e) {
  const std::size_t got =
      readHitRecord(rig.platform, rig.file, e, *rig.window, rig.format.lineEnd());
  return std::string(reinterpret_cast<const char*>(rig.window->bytes), got);
}

}  // namespace mokuji::testing
