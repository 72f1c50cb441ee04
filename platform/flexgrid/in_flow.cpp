/*
 * Finishes a flex or grid child by folding its layout result into the container's running output,
 * shifting baseline, overflow and pending boxes from the child's frame to the container's.
 */
#include "platform/flexgrid/in_flow.h"

#include <algorithm>

namespace flexgrid {

float first_baseline_of(const LayoutOutput& out, bool scroll_container) {
  float baseline = out.first_baselines.y.value_or(out.size.height);
  // Scrolled content may put its baseline outside the box: 130 in a box 100 high becomes 100.
  if (scroll_container) baseline = std::clamp(baseline, 0.0f, out.size.height);
  return baseline;
}

void finish_in_flow_child(LayoutTree& tree, const InFlowChild& child, const LayoutOutput& out,
                          const Rect<float>& container_padding_border, bool gives_baseline,
                          LayoutOutput& container) {
  const Point<float>& at = child.at;
  tree.set_layout(child.node, {at, out.size, child.padding, child.border, out.content_size});
  // A scroll container clips its own overflow.
  Size<float> extent = child.scroll_container ? out.size : out.content_size;
  container.content_size.width =
      std::max(container.content_size.width, at.x + extent.width + container_padding_border.right);
  container.content_size.height = std::max(container.content_size.height,
                                           at.y + extent.height + container_padding_border.bottom);
  // Each record is copied, leaving the child's output unchanged: an offset of 5 in a child at 10
  // becomes 15.
  for (PendingAbsolute p : out.pending) {
    p.parent_offset = {p.parent_offset.x + at.x, p.parent_offset.y + at.y};
    container.pending.push_back(p);
  }
  if (gives_baseline) {
    container.first_baselines.y = at.y + first_baseline_of(out, child.scroll_container);
  }
}

}  // namespace flexgrid
