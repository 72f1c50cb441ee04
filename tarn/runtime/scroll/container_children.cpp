/*
 * Finds a container's direct children on first request and keeps them until either stamp changes,
 * which drops the entries of all containers. The returned span points into the cache, so it must
 * not be held across a call that clears it.
 */
#include "tarn/runtime/scroll/container_children.h"

#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

std::span<const std::uint32_t> ContainerChildren::of(const RetainedTree& tree,
                                                     std::uint64_t generation,
                                                     std::uint32_t container) {
  const NodeListStamp list = node_list_stamp(tree, generation);
  if (list != list_ || tree.summary.stamp != summary_) {
    by_container_.clear();
    list_ = list;
    summary_ = tree.summary.stamp;
  }
  const auto [at, added] = by_container_.try_emplace(container);
  // An empty entry also counts as found.
  if (!added) return at->second;
  const std::vector<RetainedNode>& nodes = tree.nodes;
  // The subtree of a node follows it in tree order.
  for (std::uint32_t j = container + 1;
       j < nodes.size() && nodes[j].parent && *nodes[j].parent >= container; ++j) {
    if (*nodes[j].parent == container) at->second.push_back(j);
  }
  return at->second;
}

}  // namespace tarn
