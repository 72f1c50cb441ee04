// Apart from its callers, so that no caller inlines the replaced operators
// and pairs an inlined free with a new it cannot see.
#include "bench/layout/counting_new.h"

#include <cstdlib>
#include <new>

namespace bench {

AllocationCount counted_allocations;

}  // namespace bench

void* operator new(std::size_t n) {
  bench::AllocationCount& c = bench::counted_allocations;
  if (c.on) {
    ++c.allocations;
    c.bytes += n;
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
