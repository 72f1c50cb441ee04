/*
 * Climbs the parent links from a start node and returns the first node whose semantics,
 * reachability and scroll state all allow a scroll along the asked axis.
 */
#include "tarn/runtime/input/scrollable_ancestor.h"

#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

bool scrolls_along(const RetainedNode& node, bool horizontal) {
  if (!node.semantics || (*node.semantics)->scroll == ScrollSetting::None) return false;
  const ScrollAxes axes = (*node.semantics)->scroll_axes;
  // Only the opposite axis is ruled out, so a container that scrolls both ways answers for either.
  return horizontal ? axes != ScrollAxes::Vertical : axes != ScrollAxes::Horizontal;
}

}  // namespace

std::optional<std::uint32_t> scrollable_ancestor(const HitCx& hit, const ScrollServices& scroll,
                                                 std::optional<std::uint32_t> start,
                                                 bool horizontal) {
  for (std::optional<std::uint32_t> at = start; at; at = hit.tree.nodes[*at].parent) {
    const RetainedNode& node = hit.tree.nodes[*at];
    if (!scrolls_along(node, horizontal) || !reachable(hit, *at)) continue;
    const ScrollState* s = scroll.states.find(node.node_id);
    // How far it is already scrolled does not count: a container at its end is still returned.
    if (s != nullptr && (horizontal ? s->x_max : s->y_max) > 0.0) return at;
  }
  return std::nullopt;
}

}  // namespace tarn
