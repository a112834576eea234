// The tables of keys of the record screen and the hit list.
#include "present/browse_keys.hpp"

namespace mokuji {

namespace {

using Kind = KeyEvent::Kind;
using Action = BrowseAction;

// Either byte may arrive for the Backspace key, depending on the terminal, so the rubout row takes
// both.
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDelete = 0x7F;

// The search stops at the first row that matches, so a key belongs in one row only. The letter 0
// beside a special kind is a filler that is not compared.
constexpr BrowseKey kRecordKeys[] = {
    {Kind::Byte, 'N', Action::Next, "n, Enter or Down: next hit", 0},
    {Kind::Byte, kEnterKey, Action::Next, "", 0},
    {Kind::Down, 0, Action::Next, "", 0},
    {Kind::Byte, 'B', Action::Previous, "b or Up: previous hit", 1},
    {Kind::Up, 0, Action::Previous, "", 1},
    {Kind::Byte, kSpaceKey, Action::NextPart, "Space or Page Down: next part, or next hit", 2,
     true},
    {Kind::PageDown, 0, Action::NextPart, "", 2},
    {Kind::PageUp, 0, Action::PreviousPart, "Page Up: previous part, or previous hit", 3},
    {Kind::Home, 0, Action::First, "Home: first hit", 4},
    {Kind::End, 0, Action::Last, "End: last hit", 4},
    {Kind::Byte, 'L', Action::List, "l or Left: the hit list", 5, true},
    {Kind::Left, 0, Action::List, "", 5},
    {Kind::Byte, 'P', Action::Print, "p: print", 6},
    {Kind::Byte, 'E', Action::Leave, "e or q: end browsing", 6},
    {Kind::Byte, 'Q', Action::Leave, "", 6},
    {Kind::Byte, 'A', Action::PrintAll, "a: print every hit as one list", 7},
};

// One row stands for all ten digits: the action says only that a digit came, and the list takes
// which one from the key's byte.
constexpr BrowseKey kListKeys[] = {
    {Kind::Up, 0, Action::Up, "Up or k: previous hit", 0},
    {Kind::Byte, 'K', Action::Up, "", 0},
    {Kind::Down, 0, Action::Down, "Down or j: next hit", 0},
    {Kind::Byte, 'J', Action::Down, "", 0},
    {Kind::PageUp, 0, Action::PageUp, "Page Up, Page Down: a screenful", 1},
    {Kind::PageDown, 0, Action::PageDown, "", 1},
    {Kind::Home, 0, Action::First, "Home: first hit", 2},
    {Kind::End, 0, Action::Last, "End: last hit", 2},
    {Kind::Byte, kAnyDigit, Action::Digit, "digits, Enter: open hit N", 3},
    {Kind::Byte, kRuboutKey, Action::Rubout, "Backspace: a digit back", 3},
    {Kind::Byte, kEnterKey, Action::Open, "Enter or Right: open the hit", 4},
    {Kind::Right, 0, Action::Open, "", 4},
    {Kind::Byte, 'P', Action::Print, "p: print it", 5},
    {Kind::Byte, 'E', Action::Leave, "e or q: end browsing", 5},
    {Kind::Byte, 'Q', Action::Leave, "", 5},
};

// Special keys match by kind alone, bytes by the row's letter. The four named letters need their
// own cases because the capitals' test clears bit 5: 'n' (0x6E) becomes 'N' (0x4E), but a space
// (0x20) would become 0.
bool matches(const BrowseKey& row, const KeyEvent& key) {
  if (row.kind != key.kind) return false;
  if (row.kind != Kind::Byte) return true;
  if (key.trail) return false;  // the second half of a character answers nothing
  switch (row.letter) {
    case kEnterKey:  // CR, tested before any masking
      return key.isEnter();
    case kSpaceKey:
      return key.byte == ' ';
    case kAnyDigit:
      return key.byte >= '0' && key.byte <= '9';
    case kRuboutKey:
      return key.byte == kBackspace || key.byte == kDelete;
    default:
      return key.is(row.letter);
  }
}

// A terminal-only row still ends the search when there is no terminal: 'l' through a pipe meets
// the 'L' row and gives None, and later rows are not tried.
BrowseAction find(std::span<const BrowseKey> rows, const KeyEvent& key, bool terminal) {
  for (const BrowseKey& row : rows) {
    if (matches(row, key)) return row.terminalOnly && !terminal ? Action::None : row.action;
  }
  return Action::None;
}

}  // namespace

// The spans view constant tables of static storage, so they stay valid for the whole run.
std::span<const BrowseKey> browseKeys() { return kRecordKeys; }
std::span<const BrowseKey> listKeys() { return kListKeys; }

BrowseAction browseAction(const KeyEvent& key, bool terminal) {
  return find(kRecordKeys, key, terminal);
}

// Passing true lets a row marked terminal-only answer here too.
BrowseAction listAction(const KeyEvent& key) { return find(kListKeys, key, true); }

}  // namespace mokuji
