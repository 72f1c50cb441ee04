#pragma once

// Small reads over the retained nodes and the runtime's per-node tables,
// for the commit, the paint, input, scrolling, selection and accessibility.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <unordered_set>
#include "tarn/runtime/focus/focus_queries.h"

namespace tarn {

struct MotionState;
struct ModalRecord;
struct PaintState;
struct RetainedNode;
struct RetainedTree;
struct WindowMetrics;

// The shift a row's reorder motion gives it in its parent list; 0 without one.
[[nodiscard]] double row_reorder_shift(const MotionState& motion,
                                       std::span<const RetainedNode> list_nodes,
                                       std::uint32_t index);

// The first node at `path` that plays no exit and is present with its
// ancestors.
[[nodiscard]] std::optional<std::uint32_t> find_element_by_path(const RetainedTree& tree,
                                                                const MotionState& motion,
                                                                const PaintState& paint,
                                                                std::string_view path);

// The first node matching `pattern` (a path, a key path or the trailing
// segments of a path) whose parent lies in `scope`, that plays no exit and
// is present with its ancestors; not found, at the node count, otherwise.
[[nodiscard]] FoundIndex find_node_by_pattern(const RetainedTree& tree, const MotionState& motion,
                                              const PaintState& paint, std::string_view scope,
                                              std::string_view pattern);

// The indices of both ids; none unless both resolve.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> id_pair_indices(
    const RetainedTree& tree, std::uint64_t a, std::uint64_t b);

// The node with exactly this path, through the path-to-id map and the id
// table; a stale id whose node now has another path is not found.
[[nodiscard]] FoundIndex node_index_by_path(const RetainedTree& tree, std::string_view path);

// The first entry equal to `text`, byte for byte.
[[nodiscard]] FoundIndex string_list_position(std::span<const std::string> list,
                                              std::string_view text);

// Whether the node is a child of `container` whose scene node is present or
// entering.
[[nodiscard]] bool child_has_scene_owner(const RetainedTree& tree, const MotionState& motion,
                                         std::uint32_t container, std::uint32_t node);

// The motion channel a node's mask runs on.
struct NodeChannel {
  std::string path;
  std::string_view channel;
  std::uint32_t flag = 0;

  friend bool operator==(const NodeChannel&, const NodeChannel&) = default;
};
[[nodiscard]] std::optional<NodeChannel> node_mask_channel(const RetainedTree& tree,
                                                           std::uint64_t node_id);

// Without a scope, whether `node` is `default_index`; with one, whether the
// node's nearest ancestor that roots a selection scope is `scope`.
[[nodiscard]] bool in_selection_scope(std::optional<std::uint32_t> scope,
                                      std::span<const RetainedNode> nodes,
                                      std::uint32_t default_index, std::uint32_t node);

// Whether the node's text takes part in text selection: selectable, not
// secure, not an edit field, not leaving, not disabled, and reachable when
// a modal scope limits what input reaches.
[[nodiscard]] bool is_selectable_text_node(const RetainedTree& tree, const MotionState& motion,
                                           const PaintState& paint, const ModalRecord& modal,
                                           std::uint32_t node);

// The node and all its ancestors up to the root; empty without a start.
[[nodiscard]] std::unordered_set<std::uint32_t> ancestor_set(std::span<const RetainedNode> nodes,
                                                             std::optional<std::uint32_t> start);

}  // namespace tarn
