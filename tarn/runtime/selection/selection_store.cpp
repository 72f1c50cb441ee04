#include "tarn/runtime/selection/selection_store.h"

#include <algorithm>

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

// The ranges between two ends in different nodes, `first` before `last`.
std::vector<NodeTextRange> spanning(std::span<const RetainedNode> nodes, NodeTextRange first,
                                    NodeTextRange last) {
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

}  // namespace

const SelectionRange* selection_range(const SelectionStore& store) {
  if (const auto* settled = std::get_if<selection_store::Settled>(&store)) return &settled->range;
  if (const auto* active = std::get_if<selection_store::Active>(&store)) return &active->range;
  return nullptr;
}

std::vector<NodeTextRange> selection_ranges(const SelectionStore& store,
                                            std::span<const RetainedNode> nodes) {
  const SelectionRange* range = selection_range(store);
  if (range == nullptr) return {};
  const std::optional<std::uint64_t> a = index_of(nodes, range->anchor.path);
  const std::optional<std::uint64_t> f = range->focus ? index_of(nodes, range->focus->path) : a;
  if (!a || !f) return {};
  if (*a == *f) {
    const std::uint64_t start = std::min(range->anchor_offset, range->focus_offset);
    const std::uint64_t end = std::max(range->anchor_offset, range->focus_offset);
    if (start == end) return {};
    return {NodeTextRange{*a, start, end}};
  }
  if (*a < *f) return spanning(nodes, {*a, range->anchor_offset, 0}, {*f, 0, range->focus_offset});
  return spanning(nodes, {*f, range->focus_offset, 0}, {*a, 0, range->anchor_offset});
}

bool selection_clear(SelectionStore& store) {
  if (selection_range(store) == nullptr) return false;
  store = selection_store::None{};
  return true;
}

}  // namespace tarn
