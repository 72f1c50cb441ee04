/*
 * Flags nodes by position and by key in one pass.
 */
#include "tarn/runtime/input/caption_marks.h"

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

std::vector<std::uint8_t> caption_marks(std::span<const RetainedNode> nodes, std::size_t limit) {
  std::vector<std::uint8_t> marks(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    // `parent` indexes `nodes` itself, so the span has to begin at the tree's first node.
    const bool caption =
        node.key == "tarn-caption" && node.parent && nodes[*node.parent].key == "tarn-frame";
    marks[i] = i >= limit || caption ? 1 : 0;
  }
  return marks;
}

}  // namespace tarn
