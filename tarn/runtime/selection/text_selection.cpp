/*
 * Turns a selection kept as element paths and byte offsets into byte ranges over the node array of
 * the moment, and drops it when focus moves elsewhere. The paths are looked up anew on each call,
 * so the stored ends do not depend on node positions, while the returned node indices hold only
 * for the span passed in.
 */
#include "tarn/runtime/selection/text_selection.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

std::optional<std::uint64_t> index_of(std::span<const RetainedNode> nodes,
                                      const std::string& path) {
  const auto found = std::ranges::find(nodes, path, &RetainedNode::path);
  if (found == nodes.end()) return std::nullopt;
  return static_cast<std::uint64_t>(found - nodes.begin());
}

std::uint64_t text_length(const RetainedNode& node) {
  return node.text ? (*node.text)->text.size() : 0;
}

}  // namespace

std::vector<NodeTextRange> selection_ranges(const TextSelection& selection,
                                            std::span<const RetainedNode> nodes) {
  if (!selection.ends) return {};
  const std::optional<std::uint64_t> a = index_of(nodes, selection.ends->anchor.path);
  const std::optional<std::uint64_t> h = index_of(nodes, selection.ends->head.path);
  if (!a || !h) return {};
  NodeTextRange first{*a, selection.ends->anchor.offset, 0};
  NodeTextRange last{*h, 0, selection.ends->head.offset};
  // The end in the earlier node, or at the smaller offset within one node, becomes `first`. An
  // anchor at node 5, byte 2 with the head at node 3, byte 4 gives first = {3, 4, 0} and last =
  // {5, 0, 2}; first.end is filled in below, once the text's length is known.
  if (*h < *a || (*h == *a && last.end < first.start)) {
    first = {*h, selection.ends->head.offset, 0};
    last = {*a, 0, selection.ends->anchor.offset};
  }
  if (first.node == last.node) {
    if (first.start == last.end) return {};
    return {NodeTextRange{first.node, first.start, last.end}};
  }
  std::vector<NodeTextRange> ranges;
  first.end = text_length(nodes[first.node]);
  if (first.start < first.end) ranges.push_back(first);
  for (std::uint64_t i = first.node + 1; i < last.node; ++i) {
    const std::uint64_t length = text_length(nodes[i]);
    if (length > 0) ranges.push_back(NodeTextRange{i, 0, length});
  }
  if (last.end > 0) ranges.push_back(last);
  return ranges;
}

const SelectionPoint* selection_anchor_point(const TextSelection& selection) {
  return selection.ends ? &selection.ends->anchor : nullptr;
}

void selection_focus_moved(TextSelection& selection, const std::string& path, bool visible,
                           bool text_field) {
  const SelectionPoint* anchor = selection_anchor_point(selection);
  // A focus move within the anchor's own element keeps the selection, whatever the two flags say.
  if (anchor == nullptr || anchor->path == path) return;
  if (visible || text_field) selection.ends.reset();
}

}  // namespace tarn
