// STUB: to be replaced by the POSIX platform.
#include "platform/posix_platform.hpp"

namespace mokuji {

PosixPlatform* startPosixPlatform(const PosixOptions&, std::string& error) {
  error = "not built yet";
  return nullptr;
}

}  // namespace mokuji

#include <cstdlib>
namespace mokuji {
Platform& asPlatform(PosixPlatform&) { std::abort(); }
}  // namespace mokuji
