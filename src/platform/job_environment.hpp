// The environment a print command runs in: the program's own, with the job's title added as
// MOKUJI_JOB_TITLE (UTF-8), so that any command can pass it on (lp -t "$MOKUJI_JOB_TITLE"). Set up
// once; each job only writes its title into room that was made then, so that a job allocates
// nothing, and the list of variables is ready for the forked command's exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sjis_stream.hpp"

namespace mokuji {

inline constexpr char kJobTitleVariable[] = "MOKUJI_JOB_TITLE";

class JobEnvironment final : private ByteSink {
 public:
  // Copies the program's environment (without a MOKUJI_JOB_TITLE of its own); false with a reason
  // when the title's conversion cannot be set up.
  [[nodiscard]] bool setUp(std::string& error);
  // The job's title from Shift-JIS (Data) or UTF-8 (Utf8Data): control bytes as the stand-in, cut
  // at a character when it would not fit.
  void setTitle(const std::uint8_t* title, std::size_t length, OutputKind kind);
  char* const* variables() const { return variables_.data(); }

 private:
  static constexpr std::size_t kTitleRoom = 480;  // UTF-8 bytes of the title
  void put(const std::uint8_t* bytes, std::size_t count) override;

  SjisOutputStream utf8_;
  std::vector<char*> variables_;
  char entry_[sizeof kJobTitleVariable + kTitleRoom + 1] = {};
  std::size_t used_ = 0;  // bytes of entry_ before the NUL
  bool full_ = false;
};

}  // namespace mokuji
