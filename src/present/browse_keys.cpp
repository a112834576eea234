// The record screen's table of keys.
#include "present/browse_keys.hpp"

namespace mokuji {

namespace {

using Kind = KeyEvent::Kind;
using Action = BrowseAction;

constexpr BrowseKey kKeys[] = {
    {Kind::Byte, 'N', Action::Next, "n, Enter, Down or Page Down: next", 0},
    {Kind::Byte, '\r', Action::Next, "", 0},
    {Kind::Down, 0, Action::Next, "", 0},
    {Kind::PageDown, 0, Action::Next, "", 0},
    {Kind::Byte, 'B', Action::Previous, "b, Up or Page Up: previous", 1},
    {Kind::Up, 0, Action::Previous, "", 1},
    {Kind::PageUp, 0, Action::Previous, "", 1},
    {Kind::Home, 0, Action::First, "Home: first hit", 2},
    {Kind::End, 0, Action::Last, "End: last hit", 2},
    {Kind::Byte, 'P', Action::Print, "p: print", 3},
    {Kind::Byte, 'E', Action::End, "e or q: end browsing", 3},
    {Kind::Byte, 'Q', Action::End, "", 3},
    {Kind::Byte, 'A', Action::PrintAll, "a: print every hit as one list", 4},
};

bool matches(const BrowseKey& row, const KeyEvent& key) {
  if (row.kind != key.kind) return false;
  if (row.kind != Kind::Byte) return true;
  // Enter is CR, tested before any masking.
  return row.letter == '\r' ? key.isEnter() : key.is(row.letter);
}

}  // namespace

std::span<const BrowseKey> browseKeys() { return kKeys; }

BrowseAction browseAction(const KeyEvent& key) {
  for (const BrowseKey& row : kKeys) {
    if (matches(row, key)) return row.action;
  }
  return BrowseAction::None;
}

}  // namespace mokuji
