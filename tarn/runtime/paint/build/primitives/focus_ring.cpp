/*
 * Decides which ring a node shows and which node qualifies for the default one. choose_ring tries
 * its sources in falling priority: the default ring, a target or focus-within rule, the node's own
 * focus ring and finally its outline. default_ring_node starts from the focused element and
 * filters it through qualifies_for_default_ring, so it gives one node at most. Nothing here
 * changes the tree or the focus state.
 */
#include "tarn/runtime/paint/build/primitives/focus_ring.h"

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

RingStyle own_style(const FocusRing& ring) {
  return RingStyle{ring.color, ring.width, ring.offset};
}

std::string_view last_segment(std::string_view path) {
  // A path without a slash is its own last segment. The result is a view into the argument and
  // lives no longer than its text.
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The path itself or a prefix of it that ends at a "/".
bool path_within(std::string_view inner, std::string_view outer) {
  if (!inner.starts_with(outer)) return false;
  // The slash test keeps similar names apart: "list/item" lies within "list", but "listing" does
  // not. Past the size check inner is the longer one, so the index is in range.
  return inner.size() == outer.size() || inner[outer.size()] == '/';
}

// A ring key or focus-within rule that applies decides the ring; one that
// fails leaves only the outline.
std::optional<std::optional<RingStyle>> keyed_or_within_ring(const NodeRing& node,
                                                             const Behaviour& b,
                                                             const RingFocus& focus) {
  // A target takes precedence over ring_within and settles the matter even when it does not match.
  // Only the last segment is compared, so focus at "form/name" matches the target "name".
  if (b.focus_ring_target) {
    if (b.focus_ring && focus.visible && focus.focused_path &&
        last_segment(*focus.focused_path) == *b.focus_ring_target)
      return own_style(*b.focus_ring);
    return node.outline;
  }
  // A ring_condition of 0 accepts any focus at or below this node; any other value also needs
  // within_visible.
  if (b.ring_within != 0) {
    if (b.focus_ring && focus.focused_path && path_within(*focus.focused_path, node.path) &&
        (b.ring_condition == 0 || focus.within_visible))
      return own_style(*b.focus_ring);
    return node.outline;
  }
  // The empty outer optional means that no rule applied. It differs from a returned outline that
  // is itself empty, which choose_ring takes as the final answer.
  return std::nullopt;
}

// Whether some element takes the node as the one that shows its focus.
// No element names a focus owner yet, so none does.
bool is_focus_ring_target(std::span<const RetainedNode>, std::uint32_t) {
  return false;
}

}  // namespace

std::optional<RingStyle> choose_ring(const NodeRing& node, const RingFocus& focus,
                                     const RingStyle& default_ring) {
  if (node.default_ring) return default_ring;
  if (node.behaviour != nullptr) {
    if (auto decided = keyed_or_within_ring(node, *node.behaviour, focus)) return *decided;
    // Reached only when the behaviour has neither a target nor a ring_within rule.
    if (node.shows_focus_ring && node.behaviour->focus_ring)
      return own_style(*node.behaviour->focus_ring);
  }
  return node.outline;
}

RingStyle theme_default_ring(const Color& focus_color) {
  return RingStyle{focus_color, 3.0f, 0.0f};
}

bool qualifies_for_default_ring(std::span<const RetainedNode> nodes, std::uint32_t index,
                                bool link_focus) {
  if (!is_focusable(nodes, index)) return false;
  const RetainedNode& node = nodes[index];
  // Handlers, a focus fill of the node's own or a focusable ancestor with a composite role each
  // rule the default ring out, as does link_focus whatever the node is.
  if (node.handlers) return false;
  if (node.semantics && (*node.semantics)->behaviour && (*(*node.semantics)->behaviour)->focus_fill)
    return false;
  const FoundIndex owner = focusable_ancestor(nodes, index);
  if (owner.found && is_composite_role(nodes, owner.index)) return false;
  return !is_focus_ring_target(nodes, index) && !link_focus;
}

std::optional<std::uint32_t> default_ring_node(std::span<const RetainedNode> nodes,
                                               const FocusRecord& focus, bool link_focus) {
  // Focus that is not marked visible gets no default ring, so the lookup of the focused element is
  // skipped.
  if (focus.focus_visible == 0) return std::nullopt;
  const std::optional<std::uint32_t> focused = focused_element(nodes, focus);
  if (!focused || !qualifies_for_default_ring(nodes, *focused, link_focus)) return std::nullopt;
  return focused;
}

}  // namespace tarn
