// The record screen's keys: a table from key to action, each row with the words --help gives it
// (rows that share their words leave them to the first). A new key is one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/key_event.hpp"

namespace mokuji {

enum class BrowseAction : std::uint8_t { None, Next, Previous, First, Last, Print, PrintAll, End };

struct BrowseKey {
  KeyEvent::Kind kind;  // a special key, or Byte
  char letter;          // Byte: the capital (tested with bit 5 cleared), or '\r' for Enter
  BrowseAction action;
  std::string_view help;  // empty: said by an earlier row
  std::size_t helpLine;   // the line of --help's record-screen keys the words stand on
};

// The rows, in the order --help lists them.
std::span<const BrowseKey> browseKeys();

// The action of a key on the record screen; None for every key that does nothing there.
BrowseAction browseAction(const KeyEvent& key);

}  // namespace mokuji
