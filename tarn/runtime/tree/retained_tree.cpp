/*
 * Answers questions about a window's committed nodes, from their records or from the tree's
 * summary. `node_scrolls`, `node_holds_edit_field` and the tree form of `hears_selection` use the
 * summary while `summarised` holds and fall back to the records otherwise. An index passed in must
 * lie within `nodes`, since the fallback reads the node unchecked.
 */
#include "tarn/runtime/tree/retained_tree.h"

#include <algorithm>
#include <variant>

namespace tarn {
namespace {}  // namespace

bool holds_leaving_nodes(const RetainedTree& tree) {
  return std::ranges::any_of(tree.nodes, [](const RetainedNode& n) { return n.detached; });
}

std::optional<std::uint32_t> node_index_of(const RetainedTree& tree, std::uint64_t node_id) {
  const std::optional<std::uint32_t> found = tree.node_ids.find(node_id);
  // The table's answer is checked against the list, so an entry past its end counts as not found.
  if (!found || *found >= tree.nodes.size()) return std::nullopt;
  return found;
}

std::optional<std::uint32_t> content_root_index(const RetainedTree& tree) {
  if (tree.content_root) return tree.content_root;
  if (tree.nodes.empty()) return std::nullopt;
  // A frame with no node after it is itself the answer, 0.
  if (tree.nodes.size() > 1 && tree.nodes[0].key == "tarn-frame") return 1;
  return 0;
}

std::uint32_t subtree_end(std::span<const RetainedNode> nodes, std::uint32_t start) {
  // In pre-order a node lies in the subtree exactly when its parent lies in
  // the run already taken.
  std::uint32_t last = start;
  while (last + 1 < nodes.size()) {
    const std::optional<std::uint32_t> parent = nodes[last + 1].parent;
    // With parents none, 0, 1, 0 and `start` 1, node 2 joins the run and node 3 ends it, as its
    // parent 0 lies before `start`; the result is 2.
    if (!parent || *parent < start || *parent > last) break;
    ++last;
  }
  return last;
}

bool reports_layout(const RetainedNode& node) {
  return bool(node.handler_slots().on_layout_tx);
}

bool reports_screen_layout(const RetainedNode& node) {
  return bool(node.handler_slots().on_screen_layout_tx);
}

bool reports_scroll(const RetainedNode& node) {
  const Handlers& slots = node.handler_slots();
  return slots.on_scroll_metrics || slots.on_scroll_end || slots.rare_slots().near_end;
}

bool scrolls(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll != ScrollSetting::None;
}

bool holds_edit_field(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field.has_value();
}

namespace {

bool summarised(const RetainedTree& tree) {
  // The node count is the sole test, so a change that keeps the count must gather the summary
  // again before these queries are asked.
  return tree.summary.node_count == tree.nodes.size();
}

}  // namespace

bool node_scrolls(const RetainedTree& tree, std::uint32_t index) {
  if (!summarised(tree)) return scrolls(tree.nodes[index]);
  // The search needs the list in ascending index order.
  return std::ranges::binary_search(tree.summary.scroll_containers, index);
}

bool node_holds_edit_field(const RetainedTree& tree, std::uint32_t index) {
  if (!summarised(tree)) return holds_edit_field(tree.nodes[index]);
  return std::ranges::binary_search(tree.summary.edit_fields, index);
}

bool summary_lists_none_within(const RetainedTree& tree, std::uint32_t first, std::uint32_t end) {
  if (!summarised(tree)) return false;
  const auto none_within = [&](const std::vector<std::uint32_t>& listed) {
    // The first listed index not below `first` decides: with 2 and 9 listed, the range from 3 to 9
    // holds none, because `end` is exclusive.
    const auto at = std::ranges::lower_bound(listed, first);
    return at == listed.end() || *at >= end;
  };
  return none_within(tree.summary.scroll_containers) && none_within(tree.summary.edit_fields);
}

bool hears_selection(std::span<const RetainedNode> nodes) {
  return std::ranges::any_of(nodes, [](const RetainedNode& n) {
    return n.handler_slots().on_selection_change.has_value();
  });
}

bool hears_selection(const RetainedTree& tree) {
  return summarised(tree) ? tree.summary.selection_listeners : hears_selection(tree.nodes);
}

bool has_lazy_paragraphs(const RetainedNode& node) {
  const auto* list =
      node.measured_text ? std::get_if<SharedParagraphs>(&*node.measured_text) : nullptr;
  return list != nullptr && (*list)->lazy.has_value();
}

NodeListStamp node_list_stamp(const RetainedTree& tree, std::uint64_t generation) {
  return NodeListStamp{generation, tree.nodes.size(), tree.nodes.data()};
}

}  // namespace tarn
