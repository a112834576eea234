// The scan through the scripted platform: windows, cut records, the end of the file, records too
// long to take, the full table, failing reads and offsets beyond 4 GiB. Offsets and lengths are
// checked against the records as the test built them and against the file's bytes.
#include "index/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/messages.hpp"
#include "index/index_fixture.hpp"

namespace mokuji::testing {
namespace {

using Offsets = std::vector<std::uint64_t>;

void expectEveryHitReadsBack(IndexRig& rig) {
  const std::string& file = rig.contents();
  for (HitTable::Position p = rig.hits->first(); !rig.hits->isEnd(p); p = rig.hits->next(p)) {
    const HitEntry& e = rig.hits->entry(p);
    ASSERT_TRUE(isWholeRecord(file, e)) << "offset " << e.offset;
    ASSERT_EQ(readBack(rig, e), file.substr(e.offset, e.length)) << "offset " << e.offset;
  }
}

void expectIncreasing(const Offsets& offsets) {
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    ASSERT_LT(offsets[i - 1], offsets[i]) << "read " << i;
  }
}

// Window n starts where the record cut off by window n-1 starts, so a record placed across each
// window's end straddles it: 65,535, then 65,485 + 65,535, then 130,950 + 65,535.
TEST(Scan, FindsEachRecordAcrossAWindowEdgeOnceWithItsOffset) {
  IndexFile f;
  f.record(40, Carry::Hit);
  f.fillTo(30000);
  f.record(100, Carry::Hit);
  f.fillTo(65485);
  f.record(120, Carry::Hit);
  f.fillTo(130950);
  f.record(150, Carry::Hit);
  f.fillTo(196475);
  f.record(30, Carry::Hit);
  f.fillTo(199990);
  f.record(10, Carry::Hit);
  ASSERT_EQ(f.bytes.size(), 200000u);
  IndexRig rig;
  rig.open(f.bytes);

  rig.scan();

  EXPECT_EQ(rig.table(), f.expected);
  EXPECT_EQ(rig.readOffsets, (Offsets{0, 65485, 130950, 196475}));
  EXPECT_EQ(rig.platform.screen(), "");
  expectEveryHitReadsBack(rig);
}

TEST(Scan, TakesARecordWhoseCrIsTheWindowsLastByteInThatWindow) {
  IndexFile f;
  f.record(20, Carry::Hit);
  f.fillTo(65535 - 30);
  f.record(30, Carry::Hit);
  f.record(25, Carry::Hit);
  f.fillTo(70000);
  IndexRig rig;
  rig.open(f.bytes);

  rig.scan();

  EXPECT_EQ(rig.table(), f.expected);
  EXPECT_EQ(rig.readOffsets, (Offsets{0, 65535}));
}

TEST(Scan, FileStartsAndEnds) {
  const struct {
    const char* name;
    std::string file;
    std::vector<Span> hits;
  } cases[] = {
      {"empty file", "", {}},
      {"ends in CR without LF", "HIT a\r\nHIT b\r", {{0, 6}, {6, 7}}},
      {"end-of-file mark after the last CR", "HIT a\r\nHIT b\r\n\x1a", {{0, 6}, {6, 7}}},
      {"text after the last CR", "HIT a\r\nno CR HIT", {{0, 6}}},
      // No line end at all: no CR, so LF would end the records, and the last line is one.
      {"no line end at all", "HIT but no CR", {{0, 14}}},
      {"records that do not match", "x\r\nHIT a\r\nplain\r\nHIT c\r\n", {{2, 7}, {16, 7}}},
      {"empty records", "\r\r\nHIT\r\r", {{2, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexRig rig;
    rig.open(c.file);
    rig.scan();
    EXPECT_EQ(rig.table(), c.hits);
    EXPECT_EQ(rig.readOffsets.size(), 1u);
    EXPECT_EQ(rig.platform.screen(), "");
  }
}

// The line end is settled by the first window that holds one; an LF file's last line is a record
// without its LF too (its length counts the LF it is given), a byte order mark is no part of the
// first record.
TEST(Scan, LineEndsAndByteOrderMarks) {
  const struct {
    const char* name;
    std::string file;
    IndexEncodingChoice encoding;
    std::vector<Span> hits;
    std::uint8_t lineEnd;
  } cases[] = {
      {"LF", "HIT a\nplain\nHIT b\n", IndexEncodingChoice::ShiftJis, {{0, 6}, {12, 6}}, kLF},
      {"LF, the last line without it",
       "HIT a\nHIT b",
       IndexEncodingChoice::ShiftJis,
       {{0, 6}, {6, 6}},
       kLF},
      {"a CR in the first window makes it a CR file",
       "HIT a\nb\r\nHIT c\r\n",
       IndexEncodingChoice::ShiftJis,
       {{0, 8}, {8, 7}},
       kCR},
      {"CR first: a later lone LF is a byte of a record",
       "HIT a\r\nHIT b\nHIT c\r\n",
       IndexEncodingChoice::ShiftJis,
       {{0, 6}, {6, 13}},
       kCR},
      {"a byte order mark",
       "\xef\xbb\xbfHIT a\nHIT b\n",
       IndexEncodingChoice::Auto,
       {{3, 6}, {9, 6}},
       kLF},
      {"only a byte order mark", "\xef\xbb\xbf", IndexEncodingChoice::Auto, {}, kLF},
      {"a byte order mark and CR LF",
       "\xef\xbb\xbfHIT a\r\n",
       IndexEncodingChoice::Auto,
       {{3, 6}},
       kCR},
      {"a Shift-JIS file keeps EF BB BF as text",
       "\xef\xbb\xbfHIT a\r\n",
       IndexEncodingChoice::ShiftJis,
       {{0, 9}},
       kCR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexRig rig;
    rig.format.reset(c.encoding);
    rig.open(c.file);
    rig.scan();
    EXPECT_EQ(rig.table(), c.hits);
    EXPECT_EQ(rig.format.lineEnd(), c.lineEnd);
  }
  {
    // A CR after a first window of LF lines is a byte of its record.
    std::string file;
    while (file.size() < 70000) file += "plain\n";
    const std::uint64_t at = file.size();
    file += "HIT b\r\nHIT c\n";
    IndexRig lf;
    lf.open(file);
    lf.scan();
    EXPECT_EQ(lf.table(), (std::vector<Span>{{at, 7}, {at + 7, 6}}));
  }
  // Narrowing reads the last line back with the LF it lacks, so that an exact keyword still has
  // a byte after it.
  IndexRig rig;
  rig.open("HIT a\nHIT b");
  rig.scan();
  rig.narrow("HIT b");
  EXPECT_EQ(rig.table(), (std::vector<Span>{{6, 6}}));
  EXPECT_EQ(readBack(rig, rig.hits->entry(0)), "HIT b\n");
}

// A record of 65,535 bytes or more is passed over to the byte after its CR; the records around it
// are found as usual, and every window starts beyond the one before.
TEST(Scan, PassesOverRecordsTooLongToTake) {
  const struct {
    const char* name;
    std::vector<std::pair<std::size_t, Carry>> records;
    std::size_t tailWithoutCr;
  } cases[] = {
      {"65,534 bytes is a record", {{10, Carry::Hit}, {65534, Carry::Hit}, {10, Carry::Hit}}, 0},
      {"65,535 bytes is not", {{10, Carry::Hit}, {65535, Carry::TooLong}, {10, Carry::Hit}}, 0},
      {"65,535 bytes at the file's start", {{65535, Carry::TooLong}, {10, Carry::Hit}}, 0},
      {"70,000 bytes among records",
       {{10, Carry::Hit},
        {12, Carry::Plain},
        {70000, Carry::TooLong},
        {10, Carry::Hit},
        {11, Carry::Plain},
        {10, Carry::Hit}},
       0},
      {"long records back to back",
       {{70000, Carry::TooLong}, {140000, Carry::TooLong}, {10, Carry::Hit}},
       0},
      {"long record ending at a window's last byte",
       {{131070, Carry::TooLong}, {10, Carry::Hit}},
       0},
      {"long record as the last of the file", {{10, Carry::Hit}, {70000, Carry::TooLong}}, 0},
      {"long text without CR at the end", {{10, Carry::Hit}}, 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexFile f;
    for (const auto& [length, carry] : c.records) f.record(length, carry);
    if (c.tailWithoutCr > 0) f.bytes += "\nHIT" + std::string(c.tailWithoutCr, 'x');
    IndexRig rig;
    rig.open(f.bytes);

    rig.scan();

    EXPECT_EQ(rig.table(), f.expected);
    expectIncreasing(rig.readOffsets);
    expectEveryHitReadsBack(rig);
  }
}

TEST(Scan, StopsTableFullWhenTheTenThousandthHitIsStored) {
  const struct {
    std::size_t records;
    bool full;
  } cases[] = {
      {9999, false},
      {10000, true},  // the 10,000th is the file's last record
      {12000, true},  // 72,000 bytes: the second window is never read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    IndexFile f;
    for (std::size_t i = 0; i < c.records; ++i) f.record(6, Carry::Hit);
    IndexRig rig;
    rig.open(f.bytes);
    const ScanOutcome outcome = rig.scan();

    const std::size_t stored = c.full ? kHitTableCapacity : c.records;
    EXPECT_EQ(rig.hits->hitCount(), stored);
    EXPECT_EQ(rig.table(), std::vector<Span>(f.expected.begin(), f.expected.begin() + stored));
    EXPECT_EQ(outcome, c.full ? ScanOutcome::TableFull : ScanOutcome::Finished);
    EXPECT_EQ(rig.platform.screen(), "");  // the dialogue shows the notice
    EXPECT_EQ(rig.platform.reads(), 1);
  }
}

// A read that fails is tried again; the third failure of the same read ends the scan with the hits
// of the windows read before it and says so.
TEST(Scan, RetriesAFailingReadTwiceThenEndsReadFailed) {
  IndexFile f;
  for (std::size_t i = 0; f.bytes.size() < 150000; ++i) {
    f.record(60 + (i * 37) % 300, i % 3 == 0 ? Carry::Hit : Carry::Plain);
  }
  std::vector<Span> firstWindow;
  for (const Span& s : f.expected) {
    if (s.offset + s.length <= kWindowReadBytes) firstWindow.push_back(s);
  }
  const struct {
    int failAtRead;
    int failures;
    bool notice;
    std::vector<Span> hits;
  } cases[] = {
      {0, 1, false, f.expected}, {0, 2, false, f.expected}, {1, 2, false, f.expected},
      {2, 1, false, f.expected}, {1, 3, true, firstWindow}, {0, 3, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "read " << c.failAtRead << " fails " << c.failures);
    IndexRig rig;
    rig.open(f.bytes);
    rig.failAtRead = c.failAtRead;
    rig.failures = c.failures;
    const ScanOutcome outcome = rig.scan();

    EXPECT_EQ(rig.table(), c.hits);
    EXPECT_EQ(outcome, c.notice ? ScanOutcome::ReadFailed : ScanOutcome::Finished);
    EXPECT_EQ(rig.platform.screen(), "");  // the dialogue shows the notice
  }
}

// A sparse file a little over 4 GiB: zeros (one record far too long) except for a few records, one
// across the 4 GiB boundary and one beyond it. Offsets held in 32 bits would name other bytes.
TEST(Scan, HoldsOffsetsBeyondFourGiB) {
  IndexRig rig;
  rig.openSparse(
      k4GiB + 4096,
      {{0, "HIT near\r"}, {k4GiB - 5, "\r\nHIT across\r"}, {k4GiB + 100, "\r\nHIT far\r"}});

  rig.scan();

  ASSERT_EQ(rig.table(), (std::vector<Span>{{0, 9}, {k4GiB - 4, 12}, {k4GiB + 101, 9}}));
  EXPECT_EQ(readBack(rig, rig.hits->entry(1)), "\nHIT across\r");
  EXPECT_EQ(readBack(rig, rig.hits->entry(2)), "\nHIT far\r");

  rig.narrow("far");
  EXPECT_EQ(rig.table(), (std::vector<Span>{{k4GiB + 101, 9}}));
}

}  // namespace
}  // namespace mokuji::testing
