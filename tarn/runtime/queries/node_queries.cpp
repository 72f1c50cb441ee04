#include "tarn/runtime/queries/node_queries.h"

#include <cmath>

#include "tarn-motion/follower.h"
#include "tarn/el/virtual_list.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/laid_out_text.h"

namespace tarn {
namespace {

constexpr std::string_view kMaskChannel = "mask";

// A settled follower still counts as moving while it rests on a growth
// above this.
constexpr float kRestingGrowth = 0.01f;

struct RowMotion {
  bool moving = false;
};

std::optional<RowMotion> row_motion(const Runtime& runtime, std::uint64_t id, float offset,
                                    bool check_followers, bool keep_settled) {
  if (offset != 0.0f) return RowMotion{true};
  const auto follower = runtime.motion.growth_followers.find(id);
  if (!check_followers || follower == runtime.motion.growth_followers.end()) {
    if (keep_settled) return RowMotion{false};
    return std::nullopt;
  }
  const SpringFollower& f = follower->second;
  const bool settled = f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity));
  const bool moving = !settled || f.position > kRestingGrowth;
  if (!moving && !keep_settled) return std::nullopt;
  return RowMotion{moving};
}

bool is_list_row(const RetainedNode& node, const VirtualList& list, std::size_t first,
                 std::size_t end) {
  if (!node.key) return false;
  const std::optional<std::size_t> row = list.index_of_key(*node.key);
  return row && *row >= first && *row < end && *row < list.row_keys.size() &&
         list.row_keys[*row] == *node.key;
}

bool has_ancestor(std::span<const RetainedNode> nodes, std::uint32_t node, std::uint32_t ancestor) {
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

// The node the commit's path index names for `path` while it still holds
// that path; none when the index does not know the path or is behind the
// list.
std::optional<std::uint32_t> first_node_at_path(const RetainedTree& tree, std::string_view path) {
  const auto id = tree.path_ids.find(std::string(path));
  if (id == tree.path_ids.end()) return std::nullopt;
  const std::optional<std::uint32_t> index = node_index_of(tree, id->second);
  if (!index) return std::nullopt;
  const RetainedNode& node = tree.nodes[*index];
  if (node.node_id != id->second || node.path != path) return std::nullopt;
  return index;
}

}  // namespace

double row_reorder_shift(const MotionState& motion, std::span<const RetainedNode> list_nodes,
                         std::uint32_t index) {
  const std::optional<std::uint32_t> parent = list_nodes[index].parent;
  if (!parent) return 0.0;
  const auto state = motion.growth_states.find(list_nodes[*parent].node_id);
  if (state == motion.growth_states.end()) return 0.0;
  const auto shift = state->second.reorder_shifts.find(list_nodes[index].node_id);
  return shift == state->second.reorder_shifts.end() ? 0.0 : shift->second;
}

bool present_with_ancestors(const RetainedTree& tree, const MotionState& motion,
                            std::uint32_t index) {
  if (motion.presence.empty()) return false;
  for (std::optional<std::uint32_t> at = index; at && *at < tree.nodes.size();
       at = tree.nodes[*at].parent) {
    if (!motion.presence.contains(tree.nodes[*at].node_id)) return false;
  }
  return true;
}

std::optional<std::uint32_t> find_element_by_path(const RetainedTree& tree,
                                                  const MotionState& motion,
                                                  const PaintState& paint, std::string_view path) {
  const auto takes_input = [&](std::uint32_t i) {
    return !node_in_exit(tree, motion, paint, i) && present_with_ancestors(tree, motion, i);
  };
  // The commit files each path under the first node that holds it, so a
  // delivery to a live element costs one lookup, not a walk of the tree:
  // every row of a moved list gets its layout handler in the same frame.
  // Only when that first holder is leaving, or the index no longer names
  // it, do the later holders of the path need the walk.
  if (const std::optional<std::uint32_t> first = first_node_at_path(tree, path))
    if (takes_input(*first)) return first;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].path == path && takes_input(i)) return i;
  return std::nullopt;
}

std::optional<GrowthRowEntry> growth_row_entry(
    const Runtime& runtime, std::uint32_t node,
    const std::unordered_map<std::uint64_t, float, base::FxIdHash>& growth_offsets,
    bool check_followers, bool keep_settled, const VirtualList& list, std::size_t first,
    std::size_t end) {
  const RetainedNode& row = runtime.tree.nodes[node];
  const auto grown = growth_offsets.find(row.node_id);
  const float offset = grown == growth_offsets.end() ? 0.0f : grown->second;
  const std::optional<RowMotion> motion =
      row_motion(runtime, row.node_id, offset, check_followers, keep_settled);
  if (!motion || !is_list_row(row, list, first, end)) return std::nullopt;
  return GrowthRowEntry{row.node_id, motion->moving, offset, check_followers, keep_settled};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> id_pair_indices(const Runtime& runtime,
                                                                       std::uint64_t a,
                                                                       std::uint64_t b) {
  const std::optional<std::uint32_t> first = runtime.node_index_of(a);
  const std::optional<std::uint32_t> second = runtime.node_index_of(b);
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

FoundIndex node_index_by_path(const Runtime& runtime, std::string_view path) {
  const std::optional<std::uint32_t> index = first_node_at_path(runtime.tree, path);
  if (!index) return {};
  return {true, *index};
}

std::uint32_t subtree_end(std::span<const RetainedNode> nodes, std::uint32_t start) {
  std::uint32_t last = start;
  while (last + 1 < nodes.size() && has_ancestor(nodes, last + 1, start))
    ++last;
  return last;
}

FoundIndex string_list_position(std::span<const std::string> list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return {true, static_cast<std::uint32_t>(i)};
  return {};
}

bool child_has_scene_owner(const Runtime& runtime, std::uint32_t container, std::uint32_t node) {
  if (runtime.tree.nodes[node].parent != container) return false;
  const PresencePhase phase =
      runtime.motion.scene.presence_phase(runtime.tree.nodes[node].node_id).phase;
  return phase != PresencePhase::Absent && phase != PresencePhase::Exiting;
}

std::optional<NodeChannel> node_mask_channel(const Runtime& runtime, std::uint64_t node_id) {
  const std::optional<std::uint32_t> index = runtime.node_index_of(node_id);
  if (!index) return std::nullopt;
  return NodeChannel{runtime.tree.nodes[*index].path, kMaskChannel, 1};
}

bool in_selection_scope(std::optional<std::uint32_t> scope, std::span<const RetainedNode> nodes,
                        std::uint32_t default_index, std::uint32_t node) {
  if (!scope) return node == default_index;
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (nodes[*at].selection_root != 0) return *at == *scope;
  return false;
}

bool is_selectable_text_node(const Runtime& runtime, std::uint32_t node) {
  const RetainedNode& n = runtime.tree.nodes[node];
  const bool editing = n.semantics && (*n.semantics)->edit_field.has_value();
  const bool disabled = n.semantics && (*n.semantics)->disabled != 0;
  const bool selectable =
      has_laid_out_text(n) && (*n.text)->selectable != 0 && (*n.text)->secure == 0;
  if (editing || !selectable || disabled || runtime.node_in_exit(node)) return false;
  if (!runtime.modal.mask) return true;
  return node < runtime.modal.mask->size() && (*runtime.modal.mask)[node] != 0;
}

std::unordered_set<std::uint32_t> ancestor_set(std::span<const RetainedNode> nodes,
                                               std::optional<std::uint32_t> start) {
  std::unordered_set<std::uint32_t> out;
  for (std::optional<std::uint32_t> at = start; at && *at < nodes.size(); at = nodes[*at].parent) {
    if (!out.insert(*at).second) break;
  }
  return out;
}

}  // namespace tarn
