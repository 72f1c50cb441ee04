#include "tarn/runtime/commit/remount_check.h"

#include <algorithm>
#include <string_view>

#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

// The node at `path` by the tree's path index, when the node found there
// still carries that path; none otherwise.
const RetainedNode* node_at_path(const RetainedTree& tree, std::string_view path) {
  const std::optional<std::uint64_t> id = tree.path_ids.find(path);
  if (!id) return nullptr;
  const std::optional<std::uint32_t> index = tree.node_ids.find(*id);
  if (!index || *index >= tree.nodes.size()) return nullptr;
  const RetainedNode& node = tree.nodes[*index];
  return node.path == path ? &node : nullptr;
}

// A node the remount may move or scroll: in place, neither entering nor
// leaving.
bool node_at_rest(const RetainedNode& node, const PresenceTable& presence) {
  if (node.taken != 0) return false;
  const auto state = presence.find(node.node_id);
  return state == presence.end() || state->second == PresenceState::Present;
}

// A list with rows and no window was never measured against its viewport.
bool has_window(const VirtualList& list) {
  return list.window_end > list.window_start || list.row_count() == 0;
}

bool list_allowed(const VirtualListTable& lists, const std::string& path, const ListEntry& entry,
                  const RetainedTree& tree, const PresenceTable& presence) {
  const VirtualList& list = entry.list;
  if (!entry.row_builder || entry.row_builder->count != list.row_count() || !has_window(list))
    return false;
  if (list.viewport_path.empty()) return false;
  const RetainedNode* stack = node_at_path(tree, path);
  const RetainedNode* viewport = node_at_path(tree, list.viewport_path);
  if (stack == nullptr || viewport == nullptr) return false;
  if (!node_at_rest(*stack, presence) || !node_at_rest(*viewport, presence)) return false;
  return lists.count_lists_under_path(path) == 1;
}

}  // namespace

bool remount_path_allowed(const VirtualListTable& lists, const RetainedTree& tree,
                          const PresenceTable& presence, RemountFlags flags) {
  if (flags.fresh_content || flags.full_build || lists.empty() || holds_leaving_nodes(tree))
    return false;
  if (std::ranges::any_of(tree.nodes, [](const RetainedNode& n) { return n.taken != 0; }))
    return false;
  return std::ranges::all_of(lists.entries(), [&](const auto& entry) {
    return list_allowed(lists, entry.first, entry.second, tree, presence);
  });
}

}  // namespace tarn::commit
