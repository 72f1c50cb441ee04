#pragma once

#include <span>

#include "tarn-core/rect.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// Where the motion scene places a node: its laid-out box relative to its
// parent's origin in `nodes`, the list holding both.
[[nodiscard]] Rect scene_frame(const RetainedNode& node, std::span<const RetainedNode> nodes);

}  // namespace tarn
