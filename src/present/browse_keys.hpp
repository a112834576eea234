// The keys of the record screen and of the hit list: a table each, from key to action, each row
// with the words --help gives it (rows that share their words leave them to the first). A new key
// is one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/key_event.hpp"

namespace mokuji {

enum class BrowseAction : std::uint8_t {
  None,
  // Both screens
  First,  // the first hit
  Last,   // the last hit
  Print,
  PrintAll,  // every hit as one job, a reading list
  Leave,     // end browsing
  // The record screen
  Next,
  Previous,
  NextPart,      // the record's next part, past its last the next hit
  PreviousPart,  // the record's previous part, before its first the previous hit
  List,
  // The hit list
  Up,
  Down,
  PageUp,
  PageDown,
  Open,    // the current hit, or the hit whose number was typed, on the record screen
  Digit,   // a digit of a hit's number
  Rubout,  // takes back the last digit typed
};

// Key letters beside the capitals, which are tested with bit 5 cleared.
inline constexpr char kEnterKey = '\r';
inline constexpr char kSpaceKey = ' ';
inline constexpr char kAnyDigit = '0';    // 0 to 9
inline constexpr char kRuboutKey = '\b';  // Backspace or Delete

struct BrowseKey {
  KeyEvent::Kind kind;  // a special key, or Byte
  char letter;          // Byte: a capital, or one of the keys above
  BrowseAction action;
  std::string_view help;  // empty: said by an earlier row
  std::size_t helpLine;   // the line of --help's keys of that screen the words stand on
  // Only on a terminal: through a pipe the key does what it always did there, nothing.
  bool terminalOnly = false;
};

// The rows, in the order --help lists them.
std::span<const BrowseKey> browseKeys();
std::span<const BrowseKey> listKeys();

// The action of a key on the record screen (`terminal`: the screen is a terminal); None for every
// key that does nothing there.
BrowseAction browseAction(const KeyEvent& key, bool terminal);
// The action of a key on the hit list, which only a terminal shows.
BrowseAction listAction(const KeyEvent& key);

}  // namespace mokuji
