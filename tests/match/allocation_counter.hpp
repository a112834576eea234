// How many allocations the test binary has made: allocation_counter.cpp replaces the global
// operator new with one that counts, so that a test can see that none happens while it runs a
// piece of code.
#pragma once

#include <cstddef>

namespace mokuji::test {

std::size_t allocationCount();

}  // namespace mokuji::test
