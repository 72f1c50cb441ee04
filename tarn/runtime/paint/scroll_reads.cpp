/*
 * Read-only lookups into the scroll table, the tree and the painted bounds; each returns an empty
 * optional when it finds no match. The container view uses bounds from the display list, so its
 * answer holds only once the container has been painted in this pass.
 */
#include "tarn/runtime/paint/scroll_reads.h"

#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/sticky.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/semantic_record.h"

namespace tarn {

std::optional<double> scroll_bottom_position(const ScrollTable& table, std::uint64_t node_id) {
  const ScrollState* entry = table.find(node_id);
  if (entry == nullptr) return std::nullopt;
  return entry->y_max;
}

std::optional<ScrollContainerView> scroll_container_view(const RetainedTree& tree,
                                                         const DisplayList& display_list,
                                                         std::uint32_t node, bool horizontal) {
  // The climb starts at the parent, so a node that scrolls itself gets the band of the container
  // around it.
  for (std::optional<std::uint32_t> at = tree.nodes[node].parent; at; at = tree.nodes[*at].parent) {
    const auto& semantics = tree.nodes[*at].semantics;
    if (!semantics || (*semantics)->scroll == ScrollSetting::None) continue;
    const Vec4& b = display_list.painted_bounds[*at];
    ScrollContainerView view;
    view.container = *at;
    view.start = horizontal ? b.x : b.y;
    // The bounds hold an origin and a size: y 100 with height 300 gives a band from 100 to 400.
    view.end = horizontal ? b.x + b.z : b.y + b.w;
    view.cross_start = horizontal ? b.y : b.x;
    view.cross_end = horizontal ? b.y + b.w : b.x + b.z;
    view.edge_fades = (*semantics)->edge_fades.length > 0.0f;
    return view;
  }
  return std::nullopt;
}

std::optional<StickySpec> sticky_spec_of(const StickyState& sticky, const RetainedNode& node) {
  // An override is looked up first, so it wins over the node's own spec and also works for a node
  // without semantics.
  for (const StickyOverride& o : sticky.overrides)
    if (o.path == node.path) return StickySpec{o.inset, 0, StickyEdge::Top};
  if (!node.semantics) return std::nullopt;
  return (*node.semantics)->sticky;
}

}  // namespace tarn
