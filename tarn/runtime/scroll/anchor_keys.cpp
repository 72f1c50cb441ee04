#include "tarn/runtime/scroll/anchor_keys.h"

#include <algorithm>

#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/painted_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

bool scrolls(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll != ScrollSetting::None &&
         !(*node.semantics)->hidden_from_reveals;
}

bool overlaps_vertically(const Rect& a, const Rect& b) {
  return a.height > 0.0f && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The first child painted inside the container's view, in node order.
std::optional<std::uint32_t> first_child_in_view(const RetainedTree& tree,
                                                 std::span<const PaintedRecord> painted,
                                                 std::uint32_t container) {
  if (container >= painted.size()) return std::nullopt;
  const Rect& view = painted[container].rect;
  const std::uint32_t count =
      static_cast<std::uint32_t>(std::min(tree.nodes.size(), painted.size()));
  for (std::uint32_t i = container + 1; i < count; ++i) {
    if (tree.nodes[i].parent != container) continue;
    if (overlaps_vertically(painted[i].rect, view)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> next_anchor_key(const RetainedTree& tree, const ScrollServices& scroll,
                                           std::span<const PaintedRecord> painted,
                                           std::uint32_t& at, std::uint32_t end) {
  end = std::min(end, static_cast<std::uint32_t>(tree.nodes.size()));
  for (; at < end; ++at) {
    const std::uint32_t container = at;
    if (!scrolls(tree.nodes[container]) ||
        !scroll.states.anchor_allowed(scroll.requests, tree.nodes, container))
      continue;
    const std::optional<std::uint32_t> child = first_child_in_view(tree, painted, container);
    if (!child || !tree.nodes[*child].key) continue;
    ++at;
    return *tree.nodes[*child].key;
  }
  return std::nullopt;
}

}  // namespace tarn
