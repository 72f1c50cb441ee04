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
  // The walk's subtrees as keep's entries open and close: a node's closes
  // at the first position whose node's parent comes before it. Its
  // descendants fill it, the index range among them, so it is that range
  // when it is as long.
  struct Open {
    std::uint32_t node;
    std::uint32_t first;
  };
  std::vector<Open> open;
  const auto close = [&](std::uint32_t at) {
    const Open o = open.back();
    open.pop_back();
    scattered[o.node] = at - o.first != subtree_end[o.node] - o.node ? 1 : 0;
  };
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t node = paint_order[k];
    const std::optional<std::uint32_t>& parent = nodes[node].parent;
    while (!open.empty() && (!parent || *parent < open.back().node))
      close(k);
    open.push_back({node, k});
  }
  while (!open.empty())
    close(static_cast<std::uint32_t>(n));
}

}  // namespace tarn
