#pragma once

#include <span>

#include "tarn-core/rect.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// A parent link past the list: stops the program.
[[noreturn]] void scene_frame_parent_out_of_range();

// Where the motion scene places a node: its laid-out box relative to its
// parent's origin in `nodes`, the list holding both. Inline: the apply
// asks it of every node, and a rectangle answered out of line comes back
// in two registers that the caller joins through memory, a read that then
// waits on every store before it.
[[nodiscard]] inline Rect scene_frame(const RetainedNode& node,
                                      std::span<const RetainedNode> nodes) {
  const auto& b = node.laid_rect;
  Rect r{b[0], b[1], b[2] - b[0], b[3] - b[1]};
  if (node.parent) {
    if (*node.parent >= nodes.size()) scene_frame_parent_out_of_range();
    const auto& p = nodes[*node.parent].laid_rect;
    r.x -= p[0];
    r.y -= p[1];
  }
  return r;
}

}  // namespace tarn
