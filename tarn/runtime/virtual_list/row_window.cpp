#include "tarn/runtime/virtual_list/row_window.h"

#include <optional>

#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

std::optional<std::uint32_t> node_keyed(const RetainedTree& tree, const std::string& key) {
  const auto found = tree.key_index.find(key);
  if (found == tree.key_index.end()) return std::nullopt;
  return node_index_of(tree, found->second);
}

// The list's direct children whose painted rows meet the window's band.
void answer(const RowWindowInputs& in, RowWindowRequest& request) {
  const std::optional<std::uint32_t> list = node_keyed(in.tree, request.list_key);
  const std::optional<std::uint32_t> window = node_keyed(in.tree, request.window_key);
  if (!list || !window) return;
  const Rect& band = in.painted[*window].rect;
  const std::span<const RetainedNode> nodes = in.tree.nodes;
  // In tree order a node after the list lies in its subtree exactly while
  // its parent does not come before the list.
  for (std::uint32_t i = *list + 1; i < nodes.size(); ++i) {
    const std::optional<std::uint32_t> parent = nodes[i].parent;
    if (!parent || *parent < *list) break;
    if (*parent != *list) continue;
    const Rect& row = in.painted[i].rect;
    if (row.height > 0.0f && row.y < band.y + band.height && row.y + row.height > band.y)
      request.result.push_back(nodes[i].key);
  }
}

}  // namespace

void update_row_windows(const RowWindowInputs& in, RowWindowRequests& requests) {
  const bool covered = in.painted_current && in.painted.size() >= in.tree.nodes.size();
  for (auto& [name, request] : requests) {
    request.result.clear();
    if (covered) answer(in, request);
  }
}

}  // namespace tarn
