#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/node_id_table.h"
#include "tarn/runtime/tree/path_id_table.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/tree_summary.h"

namespace tarn {

// The committed tree of one window: its nodes in tree order and the
// indexes that find them by key, path and node id.
struct RetainedTree {
  std::vector<RetainedNode> nodes;
  std::unordered_map<std::string, std::uint64_t> key_index;
  KeyPathIndex key_path_index;
  // The walk's order of the nodes (empty: array order), and the nodes raised
  // with a raised node they attach to.
  std::vector<std::uint32_t> paint_order;
  std::vector<std::uint32_t> attached_nodes;
  std::optional<std::uint32_t> content_root;
  NodeIdTable node_ids;
  // Node path to node id, as the layout read-back leaves it.
  PathIdTable path_ids;
  // The storage of the list the last commit replaced, for the next one.
  std::vector<RetainedNode> spare_nodes;
  // What the nodes hold, as the last change of the list left it.
  TreeSummary summary;
};

// Whether some node of the tree is leaving: kept in the list while its exit
// plays, but no longer in the layout, so that no pass may lay out or move
// the list as it stands.
[[nodiscard]] bool holds_leaving_nodes(const RetainedTree& tree);

// The index of the node with the id; none for an id the tree does not hold.
[[nodiscard]] std::optional<std::uint32_t> node_index_of(const RetainedTree& tree,
                                                         std::uint64_t node_id);

// Whether the node hears where layout placed it in the window, and on the
// screen.
[[nodiscard]] bool reports_layout(const RetainedNode& node);
[[nodiscard]] bool reports_screen_layout(const RetainedNode& node);
// Whether the node hears its scroll metrics, reaching its end or nearing it.
[[nodiscard]] bool reports_scroll(const RetainedNode& node);
// Whether the node scrolls its content.
[[nodiscard]] bool scrolls(const RetainedNode& node);
[[nodiscard]] bool holds_edit_field(const RetainedNode& node);
// The same two tests of node `index`, asked of the tree's summary when it
// was gathered for these nodes: a pass over many nodes then reads none of
// their semantics records, which lie far out of the cache.
[[nodiscard]] bool node_scrolls(const RetainedTree& tree, std::uint32_t index);
[[nodiscard]] bool node_holds_edit_field(const RetainedTree& tree, std::uint32_t index);
// Whether the tree's summary, gathered for these nodes, lists none of the
// nodes [first, end) as scrolling or holding an edit field: a run of nodes
// asks once rather than each node. False when it was not gathered for
// them, and each node's records answer.
[[nodiscard]] bool summary_lists_none_within(const RetainedTree& tree, std::uint32_t first,
                                             std::uint32_t end);
// Whether some node hears changes of the selection; asked of the tree's
// summary when it was gathered for these nodes, which then reads no node.
[[nodiscard]] bool hears_selection(std::span<const RetainedNode> nodes);
[[nodiscard]] bool hears_selection(const RetainedTree& tree);
// Whether the node's text shapes its paragraphs as they come into view,
// some of them still unshaped.
[[nodiscard]] bool has_lazy_paragraphs(const RetainedNode& node);

// The last index of the subtree rooted at `start` (nodes in pre-order).
[[nodiscard]] std::uint32_t subtree_end(std::span<const RetainedNode> nodes, std::uint32_t start);

// The stamp of the node list as commit `generation` left it.
[[nodiscard]] NodeListStamp node_list_stamp(const RetainedTree& tree, std::uint64_t generation);

// The node the application's content starts at: the one the commit named,
// else the child of the window frame, else the root; none without nodes.
[[nodiscard]] std::optional<std::uint32_t> content_root_index(const RetainedTree& tree);

}  // namespace tarn
