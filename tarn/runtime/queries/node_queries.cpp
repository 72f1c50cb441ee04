/*
 * Resolves paths, ids and patterns to nodes and answers yes-or-no questions about a node's place,
 * state and ancestors. Exact paths go through the tree's path index and are checked against the
 * node it names, while patterns are tried on the nodes in list order. Lookups meant for live
 * elements also drop nodes that play an exit or are not present with their ancestors. An index
 * returned here is a position in the node list, so it means something only until that list
 * changes. The tree, motion and paint are read and not written.
 */
#include "tarn/runtime/queries/node_queries.h"

#include <algorithm>

#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/presence.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr std::string_view kMaskChannel = "mask";

// Needs at least one digit after the mark: "#12" is positional, while "#" alone and "#a1" are
// ordinary segments.
bool is_index_segment(std::string_view segment) {
  return segment.size() > 1 && segment.front() == '#' &&
         std::ranges::all_of(segment.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

// The pattern's segments against the last segments of the path, from the
// back, passing over positional segments of the path.
bool trailing_segments_match(std::string_view pattern, std::string_view path) {
  // Pattern "list/row" on path "app/list/#3/row": "row" matches, "#3" is passed over, "list"
  // matches, and the pattern is used up, so the answer is true with "app" unread.
  while (true) {
    const std::size_t ps = pattern.rfind('/');
    const std::string_view wanted = ps == std::string_view::npos ? pattern : pattern.substr(ps + 1);
    std::string_view have;
    // Positional segments are dropped before the comparison, so a pattern segment such as "#3"
    // can't match here; it has to match through the whole-path, key-path or suffix test in
    // path_matches_pattern.
    do {
      if (path.empty()) return false;
      const std::size_t s = path.rfind('/');
      have = s == std::string_view::npos ? path : path.substr(s + 1);
      path = s == std::string_view::npos ? std::string_view() : path.substr(0, s);
    } while (is_index_segment(have));
    if (have != wanted) return false;
    // The pattern's first segment has just matched; whatever is left of the path doesn't matter.
    if (ps == std::string_view::npos) return true;
    pattern = pattern.substr(0, ps);
  }
}

// Goes from the strictest test to the loosest, and one success is enough.
bool path_matches_pattern(std::string_view pattern, const RetainedNode& node) {
  if (node.path == pattern) return true;
  if (key_path_matches(pattern, node.path, node.key)) return true;
  // A pattern of one segment stops here. Without this, "row" would match each path that ends in a
  // segment "row".
  if (pattern.find('/') == std::string_view::npos) return false;
  // The leading slash ties the suffix to a segment boundary: "list/row" matches "app/list/row" but
  // not "app/mylist/row".
  const std::string suffix = "/" + std::string(pattern);
  return node.path.ends_with(suffix) || trailing_segments_match(pattern, node.path);
}

// An empty scope matches every path.
bool scope_matches(std::string_view scope, std::string_view path) {
  // The added slash keeps the scope "app/list" from taking in "app/list2/row".
  return scope.empty() || path == scope || path.starts_with(std::string(scope) + "/");
}

// The node the commit's path index names for `path` while it still holds
// that path; none when the index does not know the path or is behind the
// list.
std::optional<std::uint32_t> first_node_at_path(const RetainedTree& tree, std::string_view path) {
  const std::optional<std::uint64_t> id = tree.path_ids.find(path);
  if (!id) return std::nullopt;
  const std::optional<std::uint32_t> index = node_index_of(tree, *id);
  if (!index) return std::nullopt;
  const RetainedNode& node = tree.nodes[*index];
  // The index may lag behind the list, so both the id and the path are compared with the node
  // itself before its position is given out.
  if (node.node_id != *id || node.path != path) return std::nullopt;
  return index;
}

}  // namespace

// The shift is kept with the parent list, under the parent's id, and looked up there by the row's
// own id. A root or a parent without growth state gives 0. The index must lie within the list.
double row_reorder_shift(const MotionState& motion, std::span<const RetainedNode> list_nodes,
                         std::uint32_t index) {
  const std::optional<std::uint32_t> parent = list_nodes[index].parent;
  if (!parent) return 0.0;
  const auto state = motion.growth_states.find(list_nodes[*parent].node_id);
  if (state == motion.growth_states.end()) return 0.0;
  return state->second.reorder.shift_of(list_nodes[index].node_id);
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
  // Several nodes can hold the same path, for instance one leaving and its replacement; the lowest
  // index that takes input wins.
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].path == path && takes_input(i)) return i;
  return std::nullopt;
}

FoundIndex find_node_by_pattern(const RetainedTree& tree, const MotionState& motion,
                                const PaintState& paint, std::string_view scope,
                                std::string_view pattern) {
  // An empty pattern answers with index 0 and a failed search with the node count, so callers must
  // look at the found flag and not at the index.
  if (pattern.empty()) return FoundIndex{false, 0};
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!path_matches_pattern(pattern, node) || node_in_exit(tree, motion, paint, i) ||
        !present_with_ancestors(tree, motion, i)) {
      continue;
    }
    // The scope is held against the parent's path, so the scope "app/list" admits the list's
    // children and deeper nodes but not the list itself. A node without a parent passes whatever
    // the scope is.
    if (!node.parent || scope_matches(scope, tree.nodes[*node.parent].path))
      return FoundIndex{true, i};
  }
  return FoundIndex{false, static_cast<std::uint32_t>(tree.nodes.size())};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> id_pair_indices(const RetainedTree& tree,
                                                                       std::uint64_t a,
                                                                       std::uint64_t b) {
  const std::optional<std::uint32_t> first = node_index_of(tree, a);
  const std::optional<std::uint32_t> second = node_index_of(tree, b);
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

// Unlike find_element_by_path, this doesn't ask whether the node is leaving or present, and it
// doesn't walk on to later holders of the path.
FoundIndex node_index_by_path(const RetainedTree& tree, std::string_view path) {
  const std::optional<std::uint32_t> index = first_node_at_path(tree, path);
  if (!index) return {};
  return {true, *index};
}

FoundIndex string_list_position(std::span<const std::string> list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return {true, static_cast<std::uint32_t>(i)};
  return {};
}

bool child_has_scene_owner(const RetainedTree& tree, const MotionState& motion,
                           std::uint32_t container, std::uint32_t node) {
  // The parent is optional, and an empty one equals no index, so a root is turned away here as
  // well.
  if (tree.nodes[node].parent != container) return false;
  const PresencePhase phase = motion.scene.presence_phase(tree.nodes[node].node_id).phase;
  return phase != PresencePhase::Absent && phase != PresencePhase::Exiting;
}

std::optional<NodeChannel> node_mask_channel(const RetainedTree& tree, std::uint64_t node_id) {
  const std::optional<std::uint32_t> index = node_index_of(tree, node_id);
  if (!index) return std::nullopt;
  // The path is copied, so the result stays valid when the tree changes; the channel name is a
  // view of a constant.
  return NodeChannel{std::string(tree.nodes[*index].path), kMaskChannel, 1};
}

bool in_selection_scope(std::optional<std::uint32_t> scope, std::span<const RetainedNode> nodes,
                        std::uint32_t default_index, std::uint32_t node) {
  // The walk below starts at the parent, so a node that roots a scope isn't counted as inside its
  // own.
  if (!scope) return node == default_index;
  // The nearest root decides alone: with scope B nested in scope A, a node within B belongs to B
  // and not to A.
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (nodes[*at].selection_root != 0) return *at == *scope;
  return false;
}

bool is_selectable_text_node(const RetainedTree& tree, const MotionState& motion,
                             const PaintState& paint, const ModalRecord& modal,
                             std::uint32_t node) {
  const RetainedNode& n = tree.nodes[node];
  const bool editing = n.semantics && (*n.semantics)->edit_field.has_value();
  const bool disabled = n.semantics && (*n.semantics)->disabled != 0;
  // The laid-out text test must come first, because the two reads after it dereference the text.
  const bool selectable =
      has_laid_out_text(n) && (*n.text)->selectable != 0 && (*n.text)->secure == 0;
  if (editing || !selectable || disabled || node_in_exit(tree, motion, paint, node)) return false;
  if (!modal.mask) return true;
  // A node past the end of the mask counts as unreachable.
  return node < modal.mask->size() && (*modal.mask)[node] != 0;
}

std::unordered_set<std::uint32_t> ancestor_set(std::span<const RetainedNode> nodes,
                                               std::optional<std::uint32_t> start) {
  std::unordered_set<std::uint32_t> out;
  for (std::optional<std::uint32_t> at = start; at && *at < nodes.size(); at = nodes[*at].parent) {
    // A repeated index ends the walk, so a loop among the parents can't keep it running.
    if (!out.insert(*at).second) break;
  }
  return out;
}

}  // namespace tarn
