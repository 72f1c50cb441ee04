#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

std::optional<std::uint32_t> node_index_of(const RetainedTree& tree, std::uint64_t node_id) {
  const auto found = tree.node_ids.find(node_id);
  if (found == tree.node_ids.end() || found->second >= tree.nodes.size()) return std::nullopt;
  return found->second;
}

std::optional<std::uint32_t> content_root_index(const RetainedTree& tree) {
  if (tree.content_root) return tree.content_root;
  if (tree.nodes.empty()) return std::nullopt;
  if (tree.nodes.size() > 1 && tree.nodes[0].key == "tarn-frame") return 1;
  return 0;
}

}  // namespace tarn
