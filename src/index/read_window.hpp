// The ReadWindow: the one buffer the data file is read into, a window at a time by the scan and one
// record at a time by narrowing and browsing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mokuji {

inline constexpr std::size_t kWindowCapacity = 65536;   // bytes in the buffer
inline constexpr std::size_t kWindowReadBytes = 65535;  // bytes one read asks for

struct ReadWindow {
  alignas(64) std::uint8_t bytes[kWindowCapacity];
};

}  // namespace mokuji
