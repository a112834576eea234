// The real program on a terminal emulator's own screen: a tmux server of its own (its socket in
// the test's folder), a window of the size asked for, keys sent by name or as text, and the
// screen read back with capture-pane, as a user would see it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"

namespace mokuji::testing {

inline bool haveTmux() { return system("command -v tmux >/dev/null 2>&1") == 0; }

// Display columns of UTF-8 text as a terminal shows the program's characters: the wide East
// Asian ranges two, everything else one.
inline std::size_t displayColumns(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    unsigned code = b;
    std::size_t length = 1;
    if (b >= 0xF0) {
      length = 4;
    } else if (b >= 0xE0) {
      length = 3;
      code = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    } else if (b >= 0xC0) {
      length = 2;
    }
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6);
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

class TmuxScreen {
 public:
  // Runs `command` (a shell command line) in `dir` in a window of columns x rows; the window stays
  // after the command ends, so that its last screen can be read.
  TmuxScreen(const TempDir& dir, const std::string& name, unsigned columns, unsigned rows,
             const std::string& command)
      : socket_(dir.file("tmux-" + name)) {
    started_ = tmux("-u -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                    std::to_string(rows) + " 'cd \"" + dir.path() + "\" && " + command +
                    "; echo \"[status $?]\"; sleep 600'") == 0;
  }
  ~TmuxScreen() { tmux("kill-server"); }
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  bool started() const { return started_; }

  // Keys by tmux's names (Up, NPage, Enter, ...), each word one key.
  void keys(const std::string& names) { tmux("send-keys " + names); }
  // Text typed as it is.
  void type(const std::string& text) { tmux("send-keys -l '" + text + "'"); }
  void resize(unsigned columns, unsigned rows) {
    tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // The screen's lines as shown (with the display attributes as escape sequences when asked).
  std::vector<std::string> lines(bool attributes = false) {
    std::string screen;
    FILE* pane = popen(
        ("tmux -S '" + socket_ + "' capture-pane -p" + (attributes ? " -e" : "") + " 2>/dev/null")
            .c_str(),
        "r");
    if (pane == nullptr) return {};
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pane)) > 0;) screen.append(buffer, n);
    pclose(pane);
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at = screen.find('\n'); at != std::string::npos;
         at = screen.find('\n', from)) {
      out.push_back(screen.substr(from, at - from));
      from = at + 1;
    }
    return out;
  }

  // The lines once one of them holds `text` and the screen stays the same for a moment (the
  // program has drawn it whole), or what was there when the deadline passed.
  std::vector<std::string> waitFor(const std::string& text, bool attributes = false) {
    std::vector<std::string> last;
    for (int i = 0; i < 150; ++i) {
      std::vector<std::string> now = lines(attributes);
      bool found = false;
      for (const std::string& line : now) found = found || line.find(text) != std::string::npos;
      if (found && now == last) return now;
      last = std::move(now);
      usleep(20 * 1000);
    }
    return last;
  }

  static bool holds(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& line : screen) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  int tmux(const std::string& args) {
    return system(("tmux -S '" + socket_ + "' " + args + " >/dev/null 2>&1").c_str());
  }

  std::string socket_;
  bool started_ = false;
};

}  // namespace mokuji::testing
