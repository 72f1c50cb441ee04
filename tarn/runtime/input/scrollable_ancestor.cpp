#include "tarn/runtime/input/scrollable_ancestor.h"

#include "tarn/runtime/input/input_cx.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

bool scrolls_along(const RetainedNode& node, bool horizontal) {
  if (!node.semantics || (*node.semantics)->scroll == ScrollSetting::None) return false;
  const ScrollAxes axes = (*node.semantics)->scroll_axes;
  return horizontal ? axes != ScrollAxes::Vertical : axes != ScrollAxes::Horizontal;
}

}  // namespace

std::optional<std::uint32_t> scrollable_ancestor(const InputCx& in,
                                                 std::optional<std::uint32_t> start,
                                                 bool horizontal) {
  const HitCx hit = hit_records(in);
  for (std::optional<std::uint32_t> at = start; at; at = in.tree.nodes[*at].parent) {
    const RetainedNode& node = in.tree.nodes[*at];
    if (!scrolls_along(node, horizontal) || !reachable(hit, *at)) continue;
    const ScrollState* s = in.scroll.states.find(node.node_id);
    if (s != nullptr && (horizontal ? s->x_max : s->y_max) > 0.0) return at;
  }
  return std::nullopt;
}

}  // namespace tarn
