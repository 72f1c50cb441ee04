#pragma once

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// The pointer states a node's style shows.
struct Styling {
  bool hover = false;
  bool press = false;
};

[[nodiscard]] Styling styling_of(const RetainedNode& node);
[[nodiscard]] const HoverStyle* hover_style_of(const RetainedNode& node);
// Whether the node is the element that names a hover group.
[[nodiscard]] bool marks_group(const RetainedNode& node);
// Whether the frame's hover styling looks at the node at all: it shows
// hover or press, springs to a press value or marks a hover group.
[[nodiscard]] bool takes_pointer_styling(const RetainedNode& node);

}  // namespace tarn
