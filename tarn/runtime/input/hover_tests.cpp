#include "tarn/runtime/input/hover_tests.h"

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Leaving, detached and out-of-scope nodes take no hover.
bool takes_hover(const HitCx& hit, std::uint32_t index) {
  if (node_in_exit(hit.tree, hit.motion, hit.paint, index) || hit.tree.nodes[index].detached)
    return false;
  const auto& mask = hit.modal.mask;
  return !mask || (index < mask->size() && (*mask)[index] == 1);
}

// An element that draws a marker where focus is shows focus through it:
// lit by focus as well, it would draw its fill twice.
bool marks_focus(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b != nullptr && b->marker_value.has_value();
}

}  // namespace

ShownFocus shown_focus(const RetainedTree& tree, const FocusRecord& focus) {
  if (focus.focus_visible != 1) return {};
  return ShownFocus{focused_element(tree, focus)};
}

bool focus_shown_within(const RetainedTree& tree, const ShownFocus& focus, std::uint32_t index) {
  if (!focus.index) return false;
  const std::string_view path = tree.nodes[*focus.index].path;
  const std::string_view node = tree.nodes[index].path;
  return path.starts_with(node) && (path.size() == node.size() || path[node.size()] == '/');
}

bool hover_entry_at(const HitCx& hit, const ShownFocus& focus, std::uint32_t index,
                    std::optional<Point> at) {
  // The hit test first: whether the node leaves reads the motion records.
  const bool lit =
      (at && hit_test_point(hit, index, *at)) ||
      (focus_shown_within(hit.tree, focus, index) && !marks_focus(hit.tree.nodes[index]));
  return lit && takes_hover(hit, index);
}

}  // namespace tarn
