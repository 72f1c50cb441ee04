/*
 * Answers the questions that the stages of key routing ask of the node tree, and moves focus with
 * its ring for them; apart from that move, the functions only read the nodes.
 */
#include "tarn/runtime/input/key_route.h"

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

bool is_text_field(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field;
}

bool has_marker(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b != nullptr && b->marker_value.has_value();
}

bool can_focus(const std::vector<RetainedNode>& nodes, std::uint32_t i, const ModalMask& modal) {
  const RetainedNode& node = nodes[i];
  // The negated test also turns away a NaN size, which "<= 0" would let through.
  if (node.detached || !(node.size.x > 0.0f && node.size.y > 0.0f)) return false;
  // Without a modal every node is inside; with one, an index past the mask's end is outside.
  const bool inside = !modal || (i < modal->size() && (*modal)[i] != 0);
  if (!is_focusable(nodes, i) || !inside) return false;
  return ancestors_visible(nodes, i);
}

std::optional<std::uint32_t> composite_of(std::span<const RetainedNode> nodes, std::uint32_t i) {
  // Starts at the parent, so a composite is never its own answer, and the nearest one wins.
  for (std::optional<std::uint32_t> at = nodes[i].parent; at; at = nodes[*at].parent)
    if (is_composite_role(nodes, *at)) return at;
  return std::nullopt;
}

void focus_with_ring(KeyRoute& route, std::uint32_t index) {
  const std::string path(route.in.tree.nodes[index].path);
  focus_set(focus_records_of(route.in), FocusApp{route.hooks, route.cx}, path, true);
  route.cx.push_reveal(path);
}

}  // namespace tarn
