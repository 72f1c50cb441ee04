#pragma once

// The input regions a paint pass leaves for routing between frames: every
// area where a node takes input, in paint order, so that the last record
// holding a point is the topmost. Rectangles are edges (min x, min y, max
// x, max y) in logical pixels; a point is inside when min <= p < max.

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/input_regions.h"

namespace tarn {

struct PaintCx;

// A visited node as its region step sees it.
struct RegionNode {
  std::uint32_t index = 0;
  Vec4 drawn;  // logical pixels
  float scale = 1.0f;
  float origin_x = 0.0f;  // the point it is scaled about, logical pixels
  float origin_y = 0.0f;
  Vec4 clip = kUnboundedClip;  // inherited, device pixels
  float opacity = 1.0f;        // as handed to its painters
  bool in_view = false;
};

// Appends the node's pointer, wheel, window, tooltip and help regions.
void record_input_regions(const PaintCx& px, const RegionNode& node);

}  // namespace tarn
