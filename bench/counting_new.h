#pragma once

#include <cstdint>

namespace bench {

// Heap allocations through the global operator new, which this program
// replaces, counted while `on` is set.
struct AllocationCount {
  bool on = false;
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
};
extern AllocationCount counted_allocations;

}  // namespace bench
