// Fuzz target: the record screen and the printed record of an arbitrary record with arbitrary
// keywords.
//
// Input: a flags byte (summary shown or not, number of keywords), for each keyword a length byte
// and its bytes, then the record. The record is drawn and printed twice, with different bytes
// behind it in the window; both runs must write exactly the same, so no byte beyond the record is
// ever shown or printed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "index/hit_table.hpp"
#include "index/index_watch.hpp"
#include "present/browse.hpp"
#include "present/record_screen.hpp"
#include "support/scripted_platform.hpp"

namespace {

struct Output {
  std::string screen;
  std::string printer;
};

Output draw(const mokuji::KeywordList& keywords, bool showSummary, const std::uint8_t* record,
            std::size_t length, std::uint8_t filler) {
  mokuji::ScriptedPlatform platform;
  mokuji::Console console(platform);
  // Made once: allocating these each run would cost more than the run.
  static auto* const window = new mokuji::ReadWindow();
  static auto* const hits = new mokuji::HitTable();
  std::memset(window->bytes, filler, sizeof window->bytes);
  std::memcpy(window->bytes, record, length);
  const mokuji::IndexText& text = mokuji::shiftJisText();
  const mokuji::RecordFields split = mokuji::splitRecord(text, {window->bytes, length});
  mokuji::showRecord(console, mokuji::ShownRecord{text, split, keywords, showSummary});
  // Printing checks the data file against its scan first: one is open and watched.
  platform.addFile("MK.TXT", "1995\r");
  const int file = console.openFile(reinterpret_cast<const std::uint8_t*>("MK.TXT"), 6,
                                    mokuji::NameOrigin::CommandLine);
  mokuji::IndexWatch watch;
  mokuji::watchFile(platform, file, watch);
  const mokuji::BrowseContext context{console, text,    file,     *hits,
                                      watch,   *window, keywords, showSummary};
  if (!mokuji::printRecord(context, split, 0)) std::abort();
  return Output{platform.screen(), platform.printer()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool showSummary = (data[0] & 0x80) != 0;
  const std::size_t wanted = data[0] % (mokuji::kMaxKeywords + 1);
  std::size_t at = 1;
  mokuji::KeywordList keywords;
  for (std::size_t i = 0; i < wanted && at < size; ++i) {
    mokuji::LineInput line{mokuji::kKeywordLineCapacity, 0, {}};
    const auto mode = (data[at] & 0x80) != 0 ? mokuji::MatchMode::Exact : mokuji::MatchMode::Folded;
    const std::size_t asked = data[at++] % 21u;
    const std::size_t n = std::min<std::size_t>(asked, size - at);
    std::memcpy(line.text, data + at, n);
    line.count = static_cast<std::uint8_t>(n);
    line.text[n] = mokuji::kCR;
    at += n;
    keywords.add(line, mode);
  }
  const std::size_t length = std::min<std::size_t>(size - at, mokuji::kWindowReadBytes);
  const Output a = draw(keywords, showSummary, data + at, length, 'A');
  const Output b = draw(keywords, showSummary, data + at, length, 0x82);
  if (a.screen != b.screen || a.printer != b.printer) {
    std::fprintf(stderr, "record_fuzz: bytes beyond the record reached the output\n");
    std::abort();
  }
  return 0;
}
