// Console primitives through the scripted platform.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/messages.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

TEST(PrintCountFullWidth, WritesFullWidthDigitsWithoutLeadingZeros) {
  const struct {
    std::uint16_t n;
    const char* bytes;
  } cases[] = {
      {0, "\x82\x4f"},
      {1234, "\x82\x50\x82\x51\x82\x52\x82\x53"},
      {10000, "\x82\x50\x82\x4f\x82\x4f\x82\x4f\x82\x4f"},
      {65535, "\x82\x55\x82\x54\x82\x54\x82\x52\x82\x54"},
  };
  for (const auto& c : cases) {
    ScriptedPlatform platform;
    Console console(platform);
    console.printCountFullWidth(c.n);
    EXPECT_EQ(platform.screen(), c.bytes) << c.n;
  }
}

}  // namespace
}  // namespace mokuji

namespace mokuji {
namespace {

TEST(ReadAnswer, FoldsTwoByteAnswersToOneByte) {
  const struct {
    const char* typed;
    std::uint8_t count;
    char first;
  } cases[] = {
      {"\x82\x99\r", 1, 'Y'},                     // full-width small y
      {"\x82\x78\r", 1, 'Y'},                     // full-width capital Y
      {"\x82\x8e\r", 1, 'N'},                     // full-width small n
      {"\x82\x6d\r", 1, 'N'},                     // full-width capital N
      {"\x8a\xbf\r", 1, ' '},                     // a kanji
      {"yy\r", 1, ' '},                           // two ASCII letters
      {"n\r", 1, 'n'},                            // one letter stays as typed
      {"\r", 0, 0},           {"yyy\r", 1, ' '},  // the third byte is refused: capacity 3 holds two
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedPlatform platform;
    platform.typeKeys(c.typed);
    Console console(platform);
    const LineInput* answer = console.readAnswer();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(answer->text[0], static_cast<std::uint8_t>(c.first));
    }
  }
}

TEST(GetKey, TheByteAfterALeadByteIsNoCommand) {
  ScriptedPlatform platform;
  // ハ (83 6E) then ケ (83 50) then a plain n.
  platform.typeKeys("\x83\x6e\x83\x50n");
  Console console(platform);
  const KeyEvent keys[] = {console.getKey(), console.getKey(), console.getKey(), console.getKey(),
                           console.getKey()};
  EXPECT_FALSE(keys[0].is('N'));
  EXPECT_FALSE(keys[1].is('N'));
  EXPECT_TRUE(keys[1].trail);
  EXPECT_FALSE(keys[3].is('P'));
  EXPECT_TRUE(keys[3].trail);
  EXPECT_TRUE(keys[4].is('N'));
  EXPECT_FALSE(keys[4].trail);
}

TEST(GetKey, LettersCompareByClearingBitFive) {
  ScriptedPlatform platform;
  platform.typeKeys("yY\r\x19");
  Console console(platform);
  EXPECT_TRUE(console.getKey().is('Y'));
  EXPECT_TRUE(console.getKey().is('Y'));
  const KeyEvent enter = console.getKey();
  EXPECT_TRUE(enter.isEnter());
  EXPECT_FALSE(enter.is('Y'));
  EXPECT_FALSE(console.getKey().is('Y'));  // 0x19 masks to 0x19, not 0x59
}

TEST(GetKey, UnrepresentableCharactersAreSkippedSilently) {
  ScriptedPlatform platform;
  platform.typeUnrepresentable();
  platform.typeKeys("e");
  Console console(platform);
  EXPECT_TRUE(console.getKey().is('E'));
  EXPECT_EQ(platform.screen(), "");
}

TEST(ReadLine, EditsWholeCharactersWithinCapacity) {
  const struct {
    const char* what;
    std::string typed;
    std::string text;    // the line's bytes afterwards
    std::string screen;  // the echo
  } cases[] = {
      {"plain", "abc\r", "abc", "abc"},
      {"backspace and delete",
       "ab\b\x7f"
       "c\r",
       "c", "ab\b \b\b \bc"},
      {"backspace removes both bytes of a kanji", "a\x8a\xbf\b\r", "a", "a\x8a\xbf\b\b  \b\b"},
      {"backspace on an empty line does nothing", "\b\bz\r", "z", "z"},
      {"over capacity beeps", std::string(22, 'k') + "\r", std::string(20, 'k'),
       std::string(20, 'k') + "\a\a"},
      {"a two-byte character that would pass the limit is refused whole",
       std::string(19, 'k') + "\x8a\xbf\r", std::string(19, 'k'), std::string(19, 'k') + "\a"},
      {"a lone lead byte before Enter is dropped", "ab\x83\r", "ab", "ab\a"},
      // The tab is kept in the line; on the screen it is data, shown as the stand-in.
      {"control bytes are refused, tab is kept", "a\x1b\tb\r", "a\tb", "a\a?b"},
      {"a dollar sign is a byte", "$5\r", "$5", "$5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform platform;
    platform.typeKeys(c.typed);
    Console console(platform);
    LineInput line{kKeywordLineCapacity, 0, {}};
    ASSERT_TRUE(console.readLine(line));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text), line.count), c.text);
    EXPECT_EQ(line.text[line.count], kCR);
    EXPECT_EQ(platform.screen(), c.screen);
  }
}

// A full-width key that dismisses a notice is one key: its trail byte never reaches the next line.
TEST(ReadLine, TheTrailOfAKeyThatDismissedANoticeIsNoPartOfTheLine) {
  ScriptedPlatform platform;
  platform.typeKeys(
      "\x82\xa0"
      "AB\r");  // あ, then the keyword
  Console console(platform);
  ASSERT_TRUE(console.waitKey());
  LineInput line{kKeywordLineCapacity, 0, {}};
  ASSERT_TRUE(console.readLine(line));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text), line.count), "AB");
  EXPECT_EQ(platform.screen(), "AB");
}

TEST(ReadLine, AnUnrepresentableCharacterBeeps) {
  ScriptedPlatform platform;
  platform.typeKeys("a");
  platform.typeUnrepresentable();
  platform.typeKeys("b\r");
  Console console(platform);
  LineInput line{kKeywordLineCapacity, 0, {}};
  ASSERT_TRUE(console.readLine(line));
  EXPECT_EQ(line.count, 2);
  EXPECT_EQ(platform.screen(), "a\ab");
}

// Special keys answer no question and are no part of a line; only browsing asks for them.
TEST(GetKey, SpecialKeysOnlyWhenAskedFor) {
  ScriptedPlatform platform;
  platform.typeSpecial(KeyEvent::Kind::Down);
  platform.typeKeys("\x83");  // a lead byte: the special key between it and its trail is no trail
  platform.typeSpecial(KeyEvent::Kind::End);
  platform.typeKeys("\x4ey");
  platform.typeSpecial(KeyEvent::Kind::Home);
  platform.typeKeys("a");
  platform.typeSpecial(KeyEvent::Kind::Up);
  platform.typeKeys("\x83");
  platform.typeSpecial(KeyEvent::Kind::PageUp);
  platform.typeKeys("\x4a\r");
  Console console(platform);
  EXPECT_EQ(console.getKeyOrSpecial().kind, KeyEvent::Kind::Down);
  EXPECT_FALSE(console.getKeyOrSpecial().trail);  // the lead byte
  const KeyEvent end = console.getKeyOrSpecial();
  EXPECT_EQ(end.kind, KeyEvent::Kind::End);
  EXPECT_FALSE(end.isEnter());
  EXPECT_TRUE(console.getKeyOrSpecial().trail);
  EXPECT_TRUE(console.getKey().is('Y'));  // Home is passed over
  LineInput line{kKeywordLineCapacity, 0, {}};
  ASSERT_TRUE(console.readLine(line));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text), line.count), "a\x83\x4a");
  EXPECT_EQ(platform.screen(), "a\x83\x4a");  // no beep for them
}

// On a terminal, with the cell where typing began, a Backspace writes the rest of the typed text
// again from there and erases the line's end: the screen then holds exactly the typed text,
// whatever width the terminal gives α (one column on most UTF-8 terminals).
TEST(ReadLine, BackspaceOnATerminalWritesTheTextAgain) {
  const ScreenCell start{8, 52};
  const std::string back = "\x1b[8;52H";
  const std::string el = "\x1b[K";
  const struct {
    const char* what;
    bool terminal;
    const ScreenCell* start;
    std::string typed;
    std::string text;
    std::string screen;
  } cases[] = {
      {"after alpha", true, &start, "ab\x83\xbf\bc\r", "abc",
       "ab\x83\xbf" + back + "ab" + el + "c"},
      {"after a kanji", true, &start, "\x8a\xbfx\b\b\r", "",
       "\x8a\xbfx" + back + "\x8a\xbf" + el + back + el},
      {"on an empty line nothing", true, &start, "\bz\r", "z", "z"},
      {"through a pipe as before", false, &start, "ab\x83\xbf\bc\r", "abc",
       "ab\x83\xbf\b\b  \b\bc"},
      {"without the cell as before", true, nullptr, "a\bc\r", "c", "a\b \bc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPlatform platform;
    platform.setScreenTraits(ScreenTraits{c.terminal, false});
    platform.typeKeys(c.typed);
    Console console(platform);
    LineInput line{kKeywordLineCapacity, 0, {}};
    ASSERT_TRUE(console.readLine(line, c.start));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text), line.count), c.text);
    EXPECT_EQ(platform.screen(), c.screen);
  }
}

// Typing starts where the prompts leave the cursor; the place on line 1 puts the cursor back
// after the menu line.
TEST(Messages, TheCellsAfterThePromptsAndTheMenu) {
  const struct {
    ScreenCell cell;
    unsigned row;
    unsigned column;
  } cases[] = {
      {msg::kKeywordPromptCursor, 8, 52},
      {msg::kParameterPromptCursor, 9, 47},
      {msg::kBrowseMenuCursor, 23, 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cell.row, c.row);
    EXPECT_EQ(c.cell.column, c.column);
  }
}

TEST(Messages, CursorSequencesAreWrittenAsListed) {
  EXPECT_EQ(msg::kScreenKeywordHeading.substr(0, 6), "\x1b[2;0H");
  EXPECT_EQ(msg::kClearScreen, "\x1b[2J");
  EXPECT_EQ(msg::kParameterPrompt.substr(msg::kParameterPrompt.size() - 3), "\x1b[K");
  EXPECT_EQ(msg::kBadFileName.substr(0, 11), "\x1b[2J\x1b[8;24H");
}

TEST(PrinterWrites, MessagesAndBytesReachThePrinterAsCounted) {
  ScriptedPlatform platform;
  Console console(platform);
  const std::uint8_t dollar[] = {'$', 'x'};
  EXPECT_TRUE(console.printToPrinter(msg::kCrLf));
  EXPECT_TRUE(console.writeBytes(kPrinterHandle, dollar, 2));
  EXPECT_EQ(platform.printer(), "\r\n$x");
  EXPECT_EQ(platform.screen(), "");
  platform.setPrinterReady(false);
  EXPECT_FALSE(console.printToPrinter(msg::kCrLf));
}

}  // namespace
}  // namespace mokuji
