#include "tarn/runtime/tree/scene_frame.h"

#include "base/fatal.h"

namespace tarn {

Rect scene_frame(const RetainedNode& node, std::span<const RetainedNode> nodes) {
  const auto& b = node.laid_rect;
  Rect r{b[0], b[1], b[2] - b[0], b[3] - b[1]};
  if (node.parent) {
    if (*node.parent >= nodes.size()) base::fatal("scene_frame: a parent out of range");
    const auto& p = nodes[*node.parent].laid_rect;
    r.x -= p[0];
    r.y -= p[1];
  }
  return r;
}

}  // namespace tarn
