#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

std::optional<std::uint32_t> node_index_of(const RetainedTree& tree, std::uint64_t node_id) {
  const auto found = tree.node_ids.find(node_id);
  if (found == tree.node_ids.end() || found->second >= tree.nodes.size()) return std::nullopt;
  return found->second;
}

NodeListStamp node_list_stamp(const RetainedTree& tree, std::uint64_t generation) {
  return NodeListStamp{generation, tree.nodes.size(), tree.nodes.data()};
}

}  // namespace tarn
