// The layout of the screens for the terminal's size: the bottom lines' pieces where 80 x 24 has
// them, byte for byte the messages, and on the last three rows of a taller terminal.
#include "present/screen_layout.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "support/scripted_platform.hpp"

namespace mokuji {
namespace {

struct PlacedMessage {
  const char* name;
  std::string_view whole;
  std::span<const msg::Placed> pieces;
};

const PlacedMessage kPlaced[] = {
    {"again", msg::kAgainQuestion, msg::kAgainQuestionPieces},
    {"last", msg::kLastRecordWarning, msg::kLastRecordWarningPieces},
    {"first", msg::kFirstRecordWarning, msg::kFirstRecordWarningPieces},
    {"menu", msg::kBrowseMenu, msg::kBrowseMenuPieces},
    {"more", msg::kMoreNote, msg::kMoreNotePieces},
    {"more blank", msg::kMoreNoteBlank, msg::kMoreNoteBlankPieces},
    {"print failed", msg::kPrintFailed, msg::kPrintFailedPieces},
    {"print waiting", msg::kPrintWaiting, msg::kPrintWaitingPieces},
    {"reason line", msg::kPrintReasonLine, msg::kPrintReasonLinePieces},
    {"no converter", msg::kConverterMissing, msg::kConverterMissingPieces},
};

std::string placed(const ScreenTraits& traits, std::span<const msg::Placed> pieces) {
  ScriptedPlatform platform;
  platform.setScreenTraits(traits);
  Console console(platform);
  printPlaced(console, layoutFor(traits), pieces);
  return platform.screen();
}

// Through a pipe, at exactly 80 x 24, on a terminal of unknown size (taken as 80 x 24) and on
// one too small for the screens, every piece is where the message has it, byte for byte.
TEST(ScreenLayout, TheBottomLinesStayWhereTheyWereUpToEightyByTwentyFour) {
  const ScreenTraits traits[] = {
      ScreenTraits{},
      ScriptedPlatform::sizedTerminal(80, 24, false),
      ScriptedPlatform::sizedTerminal(60, 20, true),
      ScriptedPlatform::sizedTerminal(200, 23, false),
  };
  for (const ScreenTraits& t : traits) {
    for (const PlacedMessage& m : kPlaced) {
      EXPECT_EQ(placed(t, m.pieces), m.whole) << m.name << " at " << t.columns << "x" << t.rows;
    }
  }
}

// On a taller terminal rows 22 to 24 become its last three; other rows and the columns stay.
TEST(ScreenLayout, ATallerTerminalsLastThreeRows) {
  const ScreenTraits tall = ScriptedPlatform::sizedTerminal(120, 50, false);
  EXPECT_EQ(placed(tall, msg::kAgainQuestionPieces),
            "\x1b[48;24H" + std::string(msg::kAgainQuestionPieces[0].text) + "\x1b[49;24H" +
                std::string(msg::kAgainQuestionPieces[1].text) + "\x1b[49;10H" +
                std::string(msg::kAgainQuestionPieces[2].text));
  EXPECT_EQ(placed(tall, msg::kPrintWaitingPieces),
            "\x1b[50;1H" + std::string(msg::kPrintWaitingPieces[0].text));
  const ScreenLayout layout = layoutFor(tall);
  EXPECT_EQ(layout.fieldLineBytes(), 98u);
  EXPECT_EQ(layout.fieldRows(), 42u);
  EXPECT_EQ(layout.lastColumn(), 119u);
  const msg::Cell kept = layout.at(msg::Cell{10, 10});
  EXPECT_EQ(kept.row, 10u);
  // Through a pipe nothing pages and the lines are the paper's 58 bytes.
  const ScreenLayout pipe = layoutFor(ScreenTraits{});
  EXPECT_EQ(pipe.fieldRows(), 0u);
  EXPECT_EQ(pipe.fieldLineBytes(), 58u);
}

}  // namespace
}  // namespace mokuji
