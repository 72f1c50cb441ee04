#pragma once

#include <cstdint>

namespace tarn {

// How a run's old nodes came into the new node list.
enum class RunCarry : std::uint8_t {
  // Copied: the previous list keeps them.
  Copied,
  // Moved out of the previous list, leaving placeholders.
  Moved,
  // Left at their own indexes in the previous list while the flatten runs,
  // with placeholders in the new list; the pass then settles them, and
  // after it every such run is `Moved`.
  Stayed,
};

// One run of retained nodes that memo reuse carried into the new node list,
// in the order of reuse: old_nodes[old_start, old_start + count) now stand
// at new_nodes[new_start, new_start + count), in the same order.
struct ReuseRecord {
  std::uint64_t new_start = 0;
  std::uint64_t old_start = 0;
  std::uint64_t count = 0;
  // The run's nodes keep their paths, so what was recorded of them still holds.
  std::uint8_t path_unchanged = 0;
  RunCarry carry = RunCarry::Copied;
  // Whether the id of new_nodes[new_start + k] is that of new_nodes[new_start]
  // plus k, as the run's memo entry knew; false where nothing told.
  bool ids_follow = false;
};

}  // namespace tarn
