#pragma once

#include <cstdint>

#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// The node's index minus its parent's, 0 for a root.
[[nodiscard]] inline std::int32_t parent_offset(const RetainedNode& node, std::uint32_t index) {
  return node.parent ? static_cast<std::int32_t>(index - *node.parent) : 0;
}

// Inline: the order pass over every node and the check of every node
// against its entry take it at each node.
[[nodiscard]] inline NodeCheckKey node_check_key(const RetainedNode& node, std::uint32_t index) {
  return {.node_id = node.node_id,
          .revision = node.revision,
          .parent_offset = parent_offset(node, index)};
}

}  // namespace tarn
