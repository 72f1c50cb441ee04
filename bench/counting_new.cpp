// Apart from its callers, so that no caller inlines the replaced operators
// and pairs an inlined free with a new it cannot see. Every replaceable
// form is replaced: the library's own nothrow and array forms would
// otherwise come from the sanitizer's allocator and be freed by ours.
#include "bench/counting_new.h"

#include <cstdlib>
#include <new>

namespace bench {

AllocationCount counted_allocations;

}  // namespace bench

namespace {

void* counted_malloc(std::size_t n) noexcept {
  bench::AllocationCount& c = bench::counted_allocations;
  if (c.on) {
    ++c.allocations;
    c.bytes += n;
  }
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return counted_malloc(n);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return counted_malloc(n);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete[](void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
