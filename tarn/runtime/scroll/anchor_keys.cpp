#include "tarn/runtime/scroll/anchor_keys.h"

#include <algorithm>

#include "tarn/runtime/runtime.h"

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
std::optional<std::uint32_t> first_child_in_view(const Runtime& rt, std::uint32_t container) {
  if (container >= rt.paint.painted.size()) return std::nullopt;
  const Rect& view = rt.paint.painted[container].rect;
  const std::uint32_t count =
      static_cast<std::uint32_t>(std::min(rt.tree.nodes.size(), rt.paint.painted.size()));
  for (std::uint32_t i = container + 1; i < count; ++i) {
    if (rt.tree.nodes[i].parent != container) continue;
    if (overlaps_vertically(rt.paint.painted[i].rect, view)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> next_anchor_key(const Runtime& rt, std::uint32_t& at,
                                           std::uint32_t end) {
  end = std::min(end, static_cast<std::uint32_t>(rt.tree.nodes.size()));
  for (; at < end; ++at) {
    const std::uint32_t container = at;
    if (!scrolls(rt.tree.nodes[container]) ||
        !rt.scroll.states.anchor_allowed(rt.scroll.requests, rt.tree.nodes, container))
      continue;
    const std::optional<std::uint32_t> child = first_child_in_view(rt, container);
    if (!child || !rt.tree.nodes[*child].key) continue;
    ++at;
    return *rt.tree.nodes[*child].key;
  }
  return std::nullopt;
}

}  // namespace tarn
