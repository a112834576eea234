// The scan over mapped windows: the same records, offsets and line numbers as the scan by reads,
// whatever the mapped window's size and wherever its edges fall, with no byte read outside a
// mapping; and a real file cut short while it is mapped, which must end the scan as a short read
// would instead of ending the program with SIGBUS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "index/index_fixture.hpp"
#include "index/index_format.hpp"
#include "index/scan.hpp"
#include "match/matcher.hpp"
#include "platform/data_file.hpp"
#include "platform/temp_dir.hpp"

namespace mokuji::testing {
namespace {

// A file held in memory that maps as a reader of real files does, `window` bytes at a time. Each
// mapping is a copy in pages of its own, read-only, with an inaccessible page right after its
// last byte (every other mapping) or right before its first: a byte read outside the mapping
// faults.
class MappingReader final : public FileReader {
 public:
  MappingReader(std::string bytes, std::size_t window)
      : bytes_(std::move(bytes)), window_(window) {}
  ~MappingReader() { unmap(); }
  MappingReader(const MappingReader&) = delete;
  MappingReader& operator=(const MappingReader&) = delete;

  long readFile(int, std::uint8_t* buffer, std::size_t count) override {
    unmap();
    if (position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  bool seekFile(int, std::uint64_t offset) override {
    position_ = offset;
    return true;
  }
  bool stampFile(int, FileStamp& stamp) override {
    stamp = FileStamp{bytes_.size(), 0};
    return true;
  }
  bool mapFile(int, std::uint64_t offset, MappedBytes& view) override {
    unmap();
    if (window_ == 0 || offset >= bytes_.size()) return false;
    const std::size_t count = std::min<std::size_t>(window_, bytes_.size() - offset);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (count + page - 1) / page;
    length_ = (pages + 2) * page;
    void* region = mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    region_ = static_cast<std::uint8_t*>(region);
    std::uint8_t* const inside = region_ + page;
    EXPECT_EQ(mprotect(inside, pages * page, PROT_READ | PROT_WRITE), 0);
    std::uint8_t* const first = maps_ % 2 == 0 ? inside + pages * page - count : inside;
    std::memcpy(first, bytes_.data() + offset, count);
    EXPECT_EQ(mprotect(inside, pages * page, PROT_READ), 0);
    ++maps_;
    view = MappedBytes{first, count, count == bytes_.size() - offset};
    return true;
  }

  int maps() const { return maps_; }

 private:
  void unmap() {
    if (region_ != nullptr) munmap(region_, length_);
    region_ = nullptr;
  }

  std::string bytes_;
  std::size_t window_;
  std::uint64_t position_ = 0;
  std::uint8_t* region_ = nullptr;
  std::size_t length_ = 0;
  int maps_ = 0;
};

struct Found {
  std::uint64_t offset;
  std::size_t length;
  std::uint64_t line;
  std::uint64_t lineOffset;
  std::string bytes;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
  *os << "{" << f.offset << ", " << f.length << ", line " << f.line << " at " << f.lineOffset
      << "}";
}

class Collect final : public ScanSink {
 public:
  bool takeHit(const ScanHit& hit) override {
    found.push_back(Found{hit.offset, hit.length, hit.line, hit.lineOffset,
                          std::string(reinterpret_cast<const char*>(hit.record), hit.length)});
    return true;
  }
  bool wantsLineNumbers() const override { return true; }
  std::vector<Found> found;
};

struct ExactKeyword {
  explicit ExactKeyword(std::string_view keyword) {
    line = LineInput{kKeywordLineCapacity, static_cast<std::uint8_t>(keyword.size()), {}};
    std::memcpy(line.text, keyword.data(), keyword.size());
    line.text[keyword.size()] = kCR;
    EXPECT_TRUE(matcher.prepareKeyword(line, MatchMode::Exact));
  }
  LineInput line;
  Matcher matcher;
};

std::vector<Found> scanAll(FileReader& files, int handle, ScanEnd& end) {
  ExactKeyword keyword(kKeyword);
  auto window = std::make_unique<ReadWindow>();
  Collect sink;
  OneFilter filter(keyword.matcher);
  IndexFormat format(IndexEncodingChoice::ShiftJis);
  end = scanRecords(files, handle, *window, filter, sink, format);
  return sink.found;
}

std::vector<Found> scanWith(const std::string& file, std::size_t window, int* maps = nullptr) {
  MappingReader reader(file, window);
  ScanEnd end = ScanEnd::ReadFailed;
  std::vector<Found> found = scanAll(reader, 0, end);
  EXPECT_EQ(end, ScanEnd::Finished);
  if (maps != nullptr) *maps = reader.maps();
  return found;
}

std::vector<Span> spansOf(const std::vector<Found>& found) {
  std::vector<Span> spans;
  for (const Found& f : found) spans.push_back(Span{f.offset, f.length});
  return spans;
}

// The windows the tests map, from the least a reader may map on.
constexpr std::size_t kWindows[] = {FileReader::kMappedBytesAtLeast,
                                    FileReader::kMappedBytesAtLeast + 1, 100003, 300007};

// For each window size, records placed at its edges: one across each of the first edges, one
// whose CR is an edge's last byte, the longest record taken and one byte longer across an edge,
// and a record longer than the window; the file ends in text without a CR.
TEST(MappedScan, RecordsAtTheMappedWindowsEdgesAreFoundOnceAsByReads) {
  for (const std::size_t window : kWindows) {
    SCOPED_TRACE(::testing::Message() << "window " << window);
    IndexFile f;
    f.record(40, Carry::Hit);
    f.fillTo(window - 50);
    f.record(100, Carry::Hit);  // across the first edge
    // Where the second window starts: at the record cut off by the first edge.
    const std::uint64_t second = window - 50;
    f.fillTo(second + window - 30);
    f.record(30, Carry::Hit);  // its CR is the second window's last byte
    f.record(20, Carry::Hit);
    f.fillTo(f.bytes.size() + window - 200);
    f.record(kMaxRecordLength, Carry::Hit);
    f.record(kMaxRecordLength + 1, Carry::TooLong);
    f.record(30, Carry::Hit);
    f.record(window + 70000, Carry::TooLong);
    f.record(30, Carry::Hit);
    f.fillTo(f.bytes.size() + 3 * window / 2);
    f.record(25, Carry::Hit);
    f.bytes += "\nHIT without its CR";

    int maps = 0;
    const std::vector<Found> mapped = scanWith(f.bytes, window, &maps);
    EXPECT_EQ(spansOf(mapped), f.expected);
    EXPECT_EQ(mapped, scanWith(f.bytes, 0));
    EXPECT_GT(maps, 4);
  }
}

// Random files (many short records, some long ones, some hits, CR LF and lone CRs, LFs inside
// records): the mapped scan gives every hit the scan by reads gives, with the same line numbers.
TEST(MappedScan, RandomFilesGiveTheHitsAndLinesOfTheScanByReads) {
  std::mt19937 random(2501);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::string file;
    const std::size_t size = 200000 + random() % 400000;
    while (file.size() < size) {
      const unsigned kind = random() % 100;
      std::size_t length = 1 + random() % 300;
      if (kind == 0) length = 60000 + random() % 10000;
      if (kind == 1) length = 66000 + random() % 300000;
      std::string record(length, 'a');
      for (char& c : record) c = static_cast<char>('a' + random() % 26);
      if (random() % 10 == 0) record[random() % length] = '\n';
      if (random() % 7 == 0 && length >= 3) {
        record.replace(random() % (length - 2), 3, std::string(kKeyword));
      }
      file += record;
      file += random() % 20 == 0 ? "\r" : "\r\n";
    }
    const std::vector<Found> read = scanWith(file, 0);
    for (const std::size_t window : kWindows) {
      SCOPED_TRACE(::testing::Message() << "window " << window);
      EXPECT_EQ(scanWith(file, window), read);
    }
  }
}

// A real file, mapped by the data file, cut short on the scan's first hit in the mapping: the rest
// of the scan reads, so that the hits are the records still there, each once, and the program goes
// on.
TEST(MappedScan, AFileCutShortWhileMappedEndsTheScanAsAShortRead) {
  TempDir dir;
  IndexFile f;
  while (f.bytes.size() < (std::size_t{3} << 20))
    f.record(100, f.bytes.size() % 7 == 0 ? Carry::Hit : Carry::Plain);
  const std::string path = dir.file("ZV.TXT");
  dir.write("ZV.TXT", f.bytes);

  const struct {
    const char* name;
    std::uint64_t cutTo;
  } cases[] = {
      {"to half", f.bytes.size() / 2},
      {"to a page and a bit", 4096 + 100},
      {"to nothing", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("ZV.TXT", f.bytes);
    DataFile files;
    const char* reason = nullptr;
    const int handle = files.open(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(),
                                  FilePolicy::RegularOnly, reason);
    ASSERT_GE(handle, 0);
    MappedBytes probe;
    ASSERT_TRUE(files.mapFile(handle, 0, probe)) << "the file is large enough to be mapped";

    // The first window is read, which settles the file's format; the rest is mapped. The file is
    // cut on the first hit beyond that window, which the sink takes while the scan is inside the
    // mapping.
    class CutInTheMapping final : public ScanSink {
     public:
      CutInTheMapping(const std::string& name, std::uint64_t size) : name_(name), size_(size) {}
      bool takeHit(const ScanHit& hit) override {
        if (!cut && hit.offset + hit.length > kWindowReadBytes) {
          EXPECT_EQ(truncate(name_.c_str(), static_cast<off_t>(size_)), 0);
          cut = true;
        }
        hits.push_back(Span{hit.offset, hit.length});
        return true;
      }
      std::vector<Span> hits;
      bool cut = false;

     private:
      const std::string& name_;
      std::uint64_t size_;
    } sink(path, c.cutTo);

    ExactKeyword keyword(kKeyword);
    auto window = std::make_unique<ReadWindow>();
    OneFilter filter(keyword.matcher);
    IndexFormat format(IndexEncodingChoice::ShiftJis);
    EXPECT_EQ(scanRecords(files, handle, *window, filter, sink, format), ScanEnd::Finished);
    EXPECT_TRUE(sink.cut);

    // The first window's hits, the one that cut the file, and those still there after it.
    std::vector<Span> expected;
    bool cutBy = true;  // the next hit beyond the first window is the one that cut the file
    for (const Span& s : f.expected) {
      const bool inFirstWindow = s.offset + s.length <= kWindowReadBytes;
      if (inFirstWindow || s.offset + s.length <= c.cutTo || (!inFirstWindow && cutBy)) {
        expected.push_back(s);
      }
      if (!inFirstWindow) cutBy = false;
    }
    EXPECT_EQ(sink.hits, expected);
  }
}

}  // namespace
}  // namespace mokuji::testing
