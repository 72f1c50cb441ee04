#include "tarn/runtime/paint/keep/walk_span.h"

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

void find_scattered_subtrees(std::span<const std::uint32_t> paint_order,
                             std::span<const RetainedNode> nodes,
                             std::span<const std::uint32_t> subtree_end,
                             std::vector<std::uint8_t>& scattered) {
  const std::size_t n = nodes.size();
  if (paint_order.size() != n || subtree_end.size() != n) {
    scattered.assign(n, 1);
    return;
  }
  scattered.assign(n, 0);
  // Each node's position, and before each position the number of places
  // where the order does not step to the next index.
  std::vector<std::uint32_t> position(n);
  std::vector<std::uint32_t> jumps(n, 0);
  for (std::uint32_t k = 0; k < n; ++k) {
    position[paint_order[k]] = k;
    if (k > 0) jumps[k] = jumps[k - 1] + (paint_order[k] != paint_order[k - 1] + 1 ? 1u : 0u);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t first = position[i];
    const std::uint64_t last = std::uint64_t{first} + subtree_end[i] - i - 1;
    bool in_order = subtree_end[i] > i && last < n && jumps[last] == jumps[first];
    if (in_order && last + 1 < n) {
      const auto& parent = nodes[paint_order[last + 1]].parent;
      in_order = !parent || *parent < i;
    }
    scattered[i] = in_order ? 0 : 1;
  }
}

}  // namespace tarn
