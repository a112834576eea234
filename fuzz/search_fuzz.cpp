// Fuzz target: the whole program over arbitrary index bytes and arbitrary keys, through the
// scripted platform (start-up, scan, narrowing, browsing, printing, new searches).
//
// Input: one byte choosing the command line and the keyword syntax, two bytes giving the length of
// the keys, the keys, then the index file. What must hold besides "no crash": the program ends only
// through its two endings, and every hit it remembers is a real record of the file (of its line
// ends, CR or LF).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "console/console.hpp"
#include "dialogue/dialogue.hpp"
#include "startup/startup.hpp"
#include "support/scripted_platform.hpp"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "search_fuzz: %s\n", what);
    std::abort();
  }
}

// Every entry up to the EndMarker is a record of the file: it starts at 0 (after a byte order
// mark, at 3) or after a line end (the one the scan settled: CR, or LF), ends in its first line
// end, and is shorter than the EndMarker's length. The last line of an LF file without its LF is a
// record too, whose entry counts the LF it lacks.
void checkHits(const mokuji::HitTable& hits, const std::string& file, char lineEnd) {
  std::size_t entries = 0;
  std::uint64_t previousEnd = 0;
  const bool bom = file.compare(0, 3, "\xef\xbb\xbf") == 0;
  for (auto p = hits.first(); !hits.isEnd(p); p = hits.next(p)) {
    require(++entries <= mokuji::kHitTableCapacity, "more entries than the table holds");
    const mokuji::HitEntry& e = hits.entry(p);
    require(e.length > 0 && e.length < mokuji::kEndMarkerLength, "bad length");
    const bool unended = lineEnd == '\n' && e.offset + e.length == file.size() + 1 &&
                         (file.empty() || file.back() != '\n');
    require(e.offset + e.length <= file.size() || unended, "entry beyond the file");
    require(e.offset >= previousEnd, "entries out of file order");
    require(e.offset == 0 || (bom && e.offset == 3) || file[e.offset - 1] == lineEnd,
            "entry does not start a record");
    require(unended || file[e.offset + e.length - 1] == lineEnd,
            "entry does not end at a line end");
    require(std::memchr(file.data() + e.offset, lineEnd, e.length - 1) == nullptr,
            "entry holds more than one record");
    previousEnd = e.offset + e.length;
  }
  require(entries == hits.hitCount(), "hit count differs from the entries");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const char* const kTails[] = {"MK.TXT /n", "MK.TXT /c", "MK.TXT",
                                       "ZV.TXT /N", "zv.txt /C", "DG.TXT"};
  const char* tail = kTails[data[0] % (sizeof kTails / sizeof kTails[0])];
  const std::size_t keyLength = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
  const std::string keys(reinterpret_cast<const char*>(data + 3), keyLength);
  const std::string file(reinterpret_cast<const char*>(data + 3 + keyLength), size - 3 - keyLength);

  mokuji::ScriptedPlatform platform;
  platform.addFile(std::string(tail, std::strcspn(tail, " ")), file);
  platform.typeKeys("t");
  platform.typeKeys(keys);

  mokuji::Console console(platform);
  // One block for every run, made afresh in place: a fresh allocation of its size each run would
  // cost more than the run.
  static auto* const storage = new mokuji::DialogueState();
  storage->~DialogueState();
  auto* const state = new (storage) mokuji::DialogueState();
  mokuji::Startup startup(console, reinterpret_cast<const std::uint8_t*>(tail), std::strlen(tail));
  mokuji::SearchSetup setup;
  const bool started = startup.run(setup);
  setup.syntax =
      (data[0] / 6) % 2 != 0 ? mokuji::KeywordSyntax::Literal : mokuji::KeywordSyntax::Query;
  const int code = started ? mokuji::runDialogue(console, *state, setup).status()
                           : console.endOutcome().status();
  require(code == mokuji::kExitEndOfInput || code == mokuji::kExitDeclined, "unexpected ending");
  checkHits(state->hits, file, static_cast<char>(state->watch.lineEnd));
  return 0;
}
