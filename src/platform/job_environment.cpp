// The print command's environment.
#include "platform/job_environment.hpp"

#include <unistd.h>

#include <cstring>

extern char** environ;

namespace mokuji {

bool JobEnvironment::setUp(std::string& error) {
  if (!utf8_.setUp(Encoding::Utf8, error)) return false;
  const std::size_t nameLength = sizeof kJobTitleVariable - 1;
  for (char** v = environ; v != nullptr && *v != nullptr; ++v) {
    if (std::strncmp(*v, kJobTitleVariable, nameLength) == 0 && (*v)[nameLength] == '=') continue;
    variables_.push_back(*v);
  }
  variables_.push_back(entry_);
  variables_.push_back(nullptr);
  setTitle(nullptr, 0, OutputKind::Data);
  return true;
}

void JobEnvironment::setTitle(const std::uint8_t* title, std::size_t length, OutputKind kind) {
  std::memcpy(entry_, kJobTitleVariable, sizeof kJobTitleVariable - 1);
  used_ = sizeof kJobTitleVariable - 1;
  entry_[used_++] = '=';
  full_ = false;
  utf8_.reset();
  if (length > 0) {
    utf8_.write(title, length, kind, *this);
    utf8_.endCharacter(*this);
  }
  entry_[used_] = '\0';
}

void JobEnvironment::put(const std::uint8_t* bytes, std::size_t count) {
  // One character's bytes come in one call: a character that does not fit ends the title.
  if (full_ || used_ + count > sizeof entry_ - 1) {
    full_ = true;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A line end would end the title early in a print system's queue.
    const bool control = bytes[i] < 0x20 || bytes[i] == 0x7F;
    entry_[used_++] = control ? static_cast<char>(kStandIn) : static_cast<char>(bytes[i]);
  }
}

}  // namespace mokuji
