#pragma once

#include "platform/flexgrid/layout.h"

namespace flexgrid {

// The first baseline a laid-out box offers its parent, from its border
// box's top: its content's, else its bottom edge; a scroll container's
// stays within its border box (CSS Box Alignment §9.1).
[[nodiscard]] float first_baseline_of(const LayoutOutput& out, bool scroll_container);

// A flex item or grid item laid out in its container's content.
struct InFlowChild {
  NodeId node = 0;
  Point<float> at;  // border box, from the container's border box
  bool scroll_container = false;
  Rect<float> padding;
  Rect<float> border;
};

// The step that ends each in-flow child of a flex or grid container: its
// layout is set, the container's scrollable overflow grows to take it in,
// its pending descendants are handed on and, for the child that gives
// the container its first baseline, the baseline is taken.
void finish_in_flow_child(LayoutTree& tree, const InFlowChild& child, const LayoutOutput& out,
                          const Rect<float>& container_padding_border, bool gives_baseline,
                          LayoutOutput& container);

}  // namespace flexgrid
