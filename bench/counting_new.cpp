// Apart from its callers, so that no caller inlines the replaced operators
// and pairs an inlined free with a new it cannot see. Every replaceable
// form is replaced, the aligned ones too: the library's own nothrow, array
// and aligned forms would otherwise come from the sanitizer's allocator and
// be freed by ours, and an over-aligned record's list would go uncounted.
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

// aligned_alloc asks for a size that is a multiple of the alignment.
void* counted_aligned(std::size_t n, std::align_val_t a) noexcept {
  bench::AllocationCount& c = bench::counted_allocations;
  if (c.on) {
    ++c.allocations;
    c.bytes += n;
  }
  const auto align = static_cast<std::size_t>(a);
  const std::size_t rounded = (n == 0 ? align : (n + align - 1) / align * align);
  return std::aligned_alloc(align, rounded);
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

void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = counted_aligned(n, a)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = counted_aligned(n, a)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_aligned(n, a);
}

void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_aligned(n, a);
}

void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
