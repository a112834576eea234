// Browsing driven by many random keys and resizes (a fixed seed), over records short and tall:
// on every terminal of 80 x 24 or more the program's output never scrolls the screen nor
// wraps a line, and on every size, down to a single cell, browsing ends where the keys say.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "present/browse.hpp"
#include "present/record_bytes.hpp"
#include "present/screen_grid.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

using test::ScreenGrid;

std::string recordOf(int n, std::size_t summaryBytes) {
  std::string summary;
  while (summary.size() < summaryBytes) summary += (summary.size() % 7 == 3) ? "\x8a\xbf" : "s";
  return std::to_string(1900 + n) + ",4,title kw " + std::to_string(n) + "\x8a\xbf,sub,kind,1,2,A" +
         std::to_string(n) + "," + summary + "\r\n";
}

TEST(BrowseSweep, NoScrollNoWrapAtAnySizeThatFits) {
  std::string file;
  auto hits = std::make_unique<HitTable>();
  auto window = std::make_unique<ReadWindow>();
  for (int n = 0; n < 60; ++n) {
    // From one line of summary to sixty: every size has records just under and just over its rows.
    const std::string record = recordOf(n, 55 * static_cast<std::size_t>(n) + n % 7);
    // As the scan takes it: from the byte after the previous CR (the LF) through its own CR.
    const std::size_t start = file.empty() ? 0 : file.size() - 1;
    file += record;
    ASSERT_FALSE(hits->appendHit(start, static_cast<std::uint16_t>(file.size() - 1 - start)));
  }
  hits->endHits();
  const KeywordList keywords = test::keywordsOf({"kw"});
  const std::vector<KeyEvent> keys = {
      KeyEvent::ofByte('n'),
      KeyEvent::ofByte('b'),
      KeyEvent::ofByte(' '),
      KeyEvent::ofByte('l'),
      KeyEvent::ofByte('p'),
      KeyEvent::ofByte('\r'),
      KeyEvent::ofByte('2'),
      KeyEvent::ofByte('0'),
      KeyEvent::ofByte('\b'),
      KeyEvent::ofByte('k'),
      KeyEvent::ofByte('j'),
      KeyEvent::ofByte('x'),
      KeyEvent::of(KeyEvent::Kind::Up),
      KeyEvent::of(KeyEvent::Kind::Down),
      KeyEvent::of(KeyEvent::Kind::Left),
      KeyEvent::of(KeyEvent::Kind::Right),
      KeyEvent::of(KeyEvent::Kind::PageUp),
      KeyEvent::of(KeyEvent::Kind::PageDown),
      KeyEvent::of(KeyEvent::Kind::Home),
      KeyEvent::of(KeyEvent::Kind::End),
  };
  const unsigned sizes[][2] = {{80, 24}, {81, 25}, {120, 40}, {200, 60}, {79, 24},   {80, 23},
                               {40, 10}, {1, 1},   {2, 3},    {300, 4},  {400, 120}, {1200, 30}};
  std::mt19937 random(22);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ScriptedPlatform platform;
    Console console(platform);
    platform.addFile("ZV.TXT", file);
    const int data = console.openFile(reinterpret_cast<const std::uint8_t*>("ZV.TXT"), 6,
                                      NameOrigin::CommandLine);
    const auto& start = sizes[random() % std::size(sizes)];
    const bool colour = random() % 2 == 0;
    platform.setTerminalSize(start[0], start[1], colour);
    // While the size stays one that fits, what is drawn is checked on a grid of that size.
    bool fitsAll = start[0] >= 80 && start[1] >= 24;
    for (int k = 0; k < 200; ++k) {
      // Half the rounds keep their size, so that all they draw is checked.
      if (round % 2 == 1 && random() % 40 == 0) {
        const auto& size = sizes[random() % std::size(sizes)];
        platform.resizeTo(size[0], size[1]);
        fitsAll = fitsAll && size[0] == start[0] && size[1] == start[1];
        continue;
      }
      const KeyEvent& key = keys[random() % keys.size()];
      if (key.isByte()) {
        platform.typeKeys(std::string(1, static_cast<char>(key.byte)));
      } else {
        platform.typeSpecial(key.kind);
      }
    }
    platform.typeKeys("q");
    IndexWatch watch;
    watchFile(platform, data, watch);
    EXPECT_EQ(browseHits(BrowseContext{console, shiftJisText(), data, *hits, watch, *window,
                                       keywords, true},
                         random() % 2 == 0 ? BrowseStart::List : BrowseStart::Record),
              BrowseEnd::Done);
    EXPECT_EQ(platform.keysLeft(), 0u);
    if (fitsAll) {
      ScreenGrid grid(start[0], start[1]);
      grid.feed(platform.screen());
      EXPECT_EQ(grid.scrolls(), 0) << start[0] << "x" << start[1];
      EXPECT_EQ(grid.wraps(), 0) << start[0] << "x" << start[1];
    }
  }
}

}  // namespace
}  // namespace mokuji
