#pragma once

#include <span>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// The marks the node's committed text carries, in declaration order.
[[nodiscard]] inline std::span<const TextMark> node_marks(const RetainedNode& node) {
  if (!node.text || !(*node.text)->extras) return {};
  return (*(*node.text)->extras)->marks;
}

}  // namespace tarn
