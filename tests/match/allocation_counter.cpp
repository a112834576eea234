// The counting replacement of the global operator new and delete (see allocation_counter.hpp).
// It is a file of its own so that no caller sees into it.
#include "match/allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace mokuji::test {

std::size_t allocationCount() { return allocations; }

}  // namespace mokuji::test
