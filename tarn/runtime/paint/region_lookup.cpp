/*
 * Answers input queries from the region lists the last pass recorded, scanning them from the back
 * because later records lie on top. A tooltip lookup first finds its region, then looks for a
 * pointer region covering it, and the tree tells whether that cover belongs to the tooltip's own
 * subtree. Node ids from the lists are resolved to tree indices at lookup, since a node may have
 * gone since the pass.
 */
#include "tarn/runtime/paint/region_lookup.h"

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/anchor/text_rects.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/presence.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The topmost pointer region holding the point, by its index in the list.
std::optional<std::size_t> pointer_region_at(const HitCx& cx, Point p) {
  const std::vector<PointerRegion>& entries = cx.paint.regions.pointer_regions;
  // The test runs before the decrement, so the body sees size - 1 down to 0 and an empty list is
  // skipped without wrapping.
  for (std::size_t i = entries.size(); i-- > 0;)
    if (region_holds(cx, entries[i].node_id, entries[i].rect, p)) return i;
  return std::nullopt;
}

}  // namespace

std::vector<LinkSpanRect> link_span_rects(const ScrollTable& states, const WindowMetrics& metrics,
                                          std::span<const RetainedNode> nodes, std::uint32_t node,
                                          const Vec4& drawn, float scale) {
  std::vector<LinkSpanRect> spans;
  const RetainedNode& n = nodes[node];
  if (!n.text || !(*n.text)->extras) return spans;
  const std::vector<TextLink>& links = (*(*n.text)->extras)->links;
  const Rect laid = node_rect_in(states, metrics, nodes, node, true);
  std::vector<Rect> rects;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    rects.clear();
    laid_text_rects(states, metrics, nodes, node, links[i].start, links[i].end, rects);
    for (const Rect& r : rects) {
      // Offsets from the laid-out origin are scaled, then moved to the drawn one: with laid.x 10,
      // drawn.x 100, scale 2 and a box at 15 of width 4, the edges are 110 and 118.
      const float x = drawn.x + (r.x - laid.x) * scale;
      const float y = drawn.y + (r.y - laid.y) * scale;
      spans.push_back({i, Vec4{x, y, x + r.width * scale, y + r.height * scale}});
    }
  }
  return spans;
}

bool takes_input(const RetainedTree& tree, const ModalRecord& modal, std::uint32_t node) {
  const RetainedNode& n = tree.nodes[node];
  if (n.semantics && (*n.semantics)->disabled != 0) return false;
  if (!modal.mask) return true;
  // A node past the end of the mask counts as blocked.
  return node < modal.mask->size() && (*modal.mask)[node] != 0;
}

bool in_subtree(const RetainedTree& tree, std::uint32_t node, std::uint32_t root) {
  for (std::optional<std::uint32_t> at = node; at; at = tree.nodes[*at].parent)
    if (*at == root) return true;
  return false;
}

std::optional<TooltipHit> help_target_at(const HitCx& cx, Point point) {
  const InputRegions& regions = cx.paint.regions;
  for (std::size_t i = regions.tooltip_regions.size(); i-- > 0;) {
    const TooltipRegion& region = regions.tooltip_regions[i];
    if (!region_holds(cx, region.node_id, region.rect, point)) continue;
    const std::optional<std::uint32_t> node = node_index_of(cx.tree, region.node_id);
    // The topmost region holding the point decides alone: if its node is gone or leaving, no
    // tooltip beneath it is tried.
    if (!node || node_in_exit(cx.tree, cx.motion, cx.paint, *node)) return std::nullopt;
    TooltipHit hit{region.kind, region.link, *node, takes_input(cx.tree, cx.modal, *node)};
    // With a pointer_count of 3, pointer regions 0 to 2 lie below the tooltip region and index 3
    // onwards can cover it.
    if (const std::optional<std::size_t> above = pointer_region_at(cx, point);
        above && *above >= region.pointer_count) {
      const std::optional<std::uint32_t> over =
          node_index_of(cx.tree, regions.pointer_regions[*above].node_id);
      if (over && !in_subtree(cx.tree, *over, *node)) hit.valid = false;
    }
    return hit;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> element_hittable_by_key(const HitCx& cx, std::string_view path) {
  for (std::uint32_t i = 0; i < cx.tree.nodes.size(); ++i) {
    // A leaving node may share its path with a live one, so it is passed over; the first other
    // match settles the answer, even when it cannot be hit.
    if (cx.tree.nodes[i].path != path || node_in_exit(cx.tree, cx.motion, cx.paint, i)) continue;
    if (present_with_ancestors(cx.tree, cx.motion, i) && takes_input(cx.tree, cx.modal, i))
      return i;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tarn
