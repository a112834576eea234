// Runs the whole program over a scripted platform and returns its exit status.
#pragma once

#include <string>
#include <string_view>

#include "console/messages.hpp"
#include "startup/startup.hpp"
#include "support/scripted_platform.hpp"

namespace mokuji::testing {

inline int runProgram(ScriptedPlatform& platform, std::string_view commandTail) {
  return mokuji::runProgram(platform, reinterpret_cast<const std::uint8_t*>(commandTail.data()),
                            commandTail.size())
      .status();
}

inline std::string str(std::string_view text) { return std::string(text); }

// How often `part` occurs in `text`.
inline int occurrences(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

// The title screen of a periodical, as its bytes.
inline std::string titleScreen(std::string_view title) {
  return str(msg::kClearScreen) + str(title) + str(msg::kTitleTail);
}

}  // namespace mokuji::testing
