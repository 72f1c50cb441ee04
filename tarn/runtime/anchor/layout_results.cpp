#include "tarn/runtime/anchor/layout_results.h"

#include <utility>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void apply_layout_results(std::span<RetainedNode> nodes, const LayoutStore& store) {
  for (RetainedNode& node : nodes) {
    const LayoutNode& n = store.node(node.layout_index);
    node.local_pos = {n.location[0], n.location[1]};
    node.size = {n.size[0], n.size[1]};
    node.insets = {n.inset[0], n.inset[1], n.inset[2], n.inset[3]};
    if (node.rtl) std::swap(node.insets[0], node.insets[2]);
    float x = node.local_pos.x;
    float y = node.local_pos.y;
    if (node.parent) {
      if (*node.parent >= nodes.size()) base::fatal("layout read-back: parent out of range");
      const RetainedNode& parent = nodes[*node.parent];
      x += parent.laid_rect[0];
      y += parent.laid_rect[1];
    }
    node.laid_rect = {x, y, x + node.size.x, y + node.size.y};
  }
}

std::array<float, 4> node_visual_rect(std::span<const RetainedNode> nodes, std::size_t index) {
  if (index >= nodes.size()) base::fatal("visual rectangle: index out of range");
  return nodes[index].laid_rect;
}

float anchor_chain_scale(std::span<const RetainedNode> nodes, std::size_t index) {
  if (index >= nodes.size()) base::fatal("anchor chain: index out of range");
  float scale = 1.0f;
  for (std::optional<std::uint32_t> at = nodes[index].parent; at; at = nodes[*at].parent) {
    if (*at >= nodes.size()) base::fatal("anchor chain: parent out of range");
    scale *= nodes[*at].scale;
  }
  return scale;
}

}  // namespace tarn
