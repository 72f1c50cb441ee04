#pragma once

#include <cstdint>

namespace tarn {

// One run of retained nodes that memo reuse carried into the new node list,
// in the order of reuse: old_nodes[old_start, old_start + count) now stand
// at new_nodes[new_start, new_start + count), in the same order.
struct ReuseRecord {
  std::uint64_t new_start = 0;
  std::uint64_t old_start = 0;
  std::uint64_t count = 0;
  // The run's nodes keep their paths, so what was recorded of them still holds.
  std::uint8_t path_unchanged = 0;
  // The old nodes were moved out of the previous list rather than copied.
  std::uint8_t moved = 0;
};

}  // namespace tarn
