// The hit table through the scripted platform: narrowing in place, a full table kept whole,
// browsing positions, and reading records back from a file that has changed or fails to read.
#include "index/hit_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/messages.hpp"
#include "index/index_fixture.hpp"

namespace mokuji::testing {
namespace {

// Three records, all found by the first keyword: offsets 0, 13 and 20.
constexpr std::string_view kThree = "HIT KEEP one\r\nHIT b\r\nHIT KEEP three\r\n";

TEST(Narrowing, KeepsTheRecordsThatStillMatchInFileOrder) {
  const std::vector<Span> all = {{0, 13}, {13, 7}, {20, 16}};
  const struct {
    const char* keyword;
    std::vector<Span> kept;
  } cases[] = {
      {"KEEP", {all[0], all[2]}},
      {"b", {all[1]}},
      {"HIT", all},
      {"ZZZ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    IndexRig rig;
    rig.open(std::string(kThree));
    rig.scan();
    ASSERT_EQ(rig.table(), all);

    rig.narrow(c.keyword);

    EXPECT_EQ(rig.table(), c.kept);
    EXPECT_TRUE(rig.hits->isEnd(static_cast<HitTable::Position>(c.kept.size())));
    EXPECT_EQ(rig.platform.screen(), "");
  }
}

TEST(Narrowing, SecondKeywordNarrowsFurther) {
  IndexRig rig;
  rig.open(std::string(kThree));
  rig.scan();
  rig.narrow("KEEP");
  rig.narrow("three");
  EXPECT_EQ(rig.table(), (std::vector<Span>{{20, 16}}));
}

TEST(Narrowing, FullTableIsReReadWholeAndKeptWithoutTheNotice) {
  IndexFile f;
  for (std::size_t i = 0; i < kHitTableCapacity; ++i) f.record(11, Carry::Hit);
  IndexRig rig;
  rig.open(f.bytes);
  ASSERT_EQ(rig.scan(), ScanOutcome::TableFull);
  ASSERT_EQ(rig.platform.screen(), "");
  const std::vector<Span> full = rig.table();
  ASSERT_EQ(full.size(), kHitTableCapacity);
  rig.platform.clearScreenLog();
  const int readsBefore = rig.platform.reads();

  rig.narrow("HIT");

  EXPECT_EQ(rig.table(), full);
  EXPECT_EQ(rig.hits->hitCount(), kHitTableCapacity);
  EXPECT_EQ(rig.platform.reads() - readsBefore, static_cast<int>(kHitTableCapacity));
  EXPECT_EQ(rig.platform.screen(), "");
}

TEST(HitTable, BrowsingPositionsRunFromBeforeTheFirstToTheEndMarker) {
  IndexRig rig;
  rig.open(std::string(kThree));
  rig.scan();
  rig.narrow("KEEP");

  const HitTable& hits = *rig.hits;
  HitTable::Position p = hits.first();
  EXPECT_TRUE(hits.isBeforeFirst(hits.previous(p)));
  EXPECT_FALSE(hits.isEnd(p));
  EXPECT_EQ(hits.entry(p).offset, 0u);
  p = hits.next(p);
  EXPECT_FALSE(hits.isBeforeFirst(hits.previous(p)));
  EXPECT_EQ(hits.entry(p).offset, 20u);
  EXPECT_TRUE(hits.isEnd(hits.next(p)));
}

TEST(HitTable, ANewScanStartsTheTableAfresh) {
  std::string file = "HIT abc\r";
  for (int i = 1; i < 500; ++i) file += "\nHIT ab\r";
  file += "\nother\r";
  IndexRig rig;
  rig.open(file);
  rig.scan();
  ASSERT_EQ(rig.hits->hitCount(), 500u);

  rig.scan("none");
  EXPECT_EQ(rig.table(), std::vector<Span>{});
  rig.scan("other");
  EXPECT_EQ(rig.table(), (std::vector<Span>{{4000, 7}}));
}

// The file is written after the scan. readHitRecord reports only the bytes that arrive (the window
// still holds the first record's " KEEP one", which must not count for the second); narrowing
// checks each record it reads back against the scan and ends the pass at the first one that shows
// the file changed: a stamp that moved, a record shorter than its entry, or one that does not end
// in its CR, even when the stamp stayed.
TEST(ReadHitRecord, NarrowingEndsWhenTheFileIsNoLongerAsScanned) {
  const std::string original = "HIT KEEP one\r\nHIT two, more text\r";
  const struct {
    const char* name;
    std::string replacement;
    bool keepStamp;
    std::vector<std::string> readBack;
    NarrowOutcome outcome;
  } cases[] = {
      {"rewritten alike",
       original,
       false,
       {"HIT KEEP one\r", "\nHIT two, more text\r"},
       NarrowOutcome::Changed},
      {"cut inside the second",
       original.substr(0, 16),
       false,
       {"HIT KEEP one\r", "\nHI"},
       NarrowOutcome::Changed},
      {"emptied", "", false, {"", ""}, NarrowOutcome::Changed},
      {"the same bytes, the stamp kept",
       original,
       true,
       {"HIT KEEP one\r", "\nHIT two, more text\r"},
       NarrowOutcome::Finished},
      {"cut, the stamp kept",
       original.substr(0, 10),
       true,
       {std::string("HIT KEEP o\0\0\0", 13), std::string(20, '\0')},
       NarrowOutcome::Changed},
      {"shifted, the stamp kept",
       "X" + original.substr(0, original.size() - 1),
       true,
       {"XHIT KEEP one", "\r\nHIT two, more text"},
       NarrowOutcome::Changed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IndexRig rig;
    rig.open(original);
    rig.scan();
    ASSERT_EQ(rig.table(), (std::vector<Span>{{0, 13}, {13, 20}}));
    if (c.keepStamp) {
      rig.platform.replaceFileKeepingStamp(IndexRig::kName, c.replacement);
    } else {
      rig.platform.replaceFile(IndexRig::kName, c.replacement);
    }

    EXPECT_EQ(readBack(rig, rig.hits->entry(0)), c.readBack[0]);
    EXPECT_EQ(readBack(rig, rig.hits->entry(1)), c.readBack[1]);
    EXPECT_EQ(rig.narrow("KEEP"), c.outcome);
    if (c.outcome == NarrowOutcome::Finished) {
      EXPECT_EQ(rig.table(), (std::vector<Span>{{0, 13}}));
    }
  }
}

// Narrowing retries a failing read like the scan, silently; a record that cannot be read at all
// is not kept, since nothing shows it still matches.
TEST(ReadHitRecord, RetriesAFailingReadAndDropsARecordThatCannotBeRead) {
  const struct {
    int failures;
    std::vector<Span> kept;
  } cases[] = {
      {2, {{0, 13}, {20, 16}}},
      {3, {{20, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    IndexRig rig;
    rig.open(std::string(kThree));
    rig.scan();
    rig.platform.failReads(c.failures);
    rig.narrow("KEEP");
    EXPECT_EQ(rig.table(), c.kept);
    EXPECT_EQ(rig.platform.screen(), "");
  }
}

}  // namespace
}  // namespace mokuji::testing
