#pragma once

#include <cstdint>
#include <span>

#include "tarn-core/rect.h"

namespace tarn {

// What the last paint drew of one node: its opacity and hit rectangle.
// Scrolling settles against it, so it sits below the paint.
struct PaintedRecord {
  float opacity = 1.0f;
  Rect rect;
};

// The scale a node was painted at, from the paint's per-node scales; nodes
// past the end paint at scale 1.
[[nodiscard]] inline float paint_scale_of(std::span<const float> scales, std::uint32_t index) {
  return index < scales.size() ? scales[index] : 1.0f;
}

}  // namespace tarn
