#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/rect.h"

namespace tarn {

// What the last paint drew of one node: its opacity and hit rectangle.
// Scrolling settles against it, so it sits below the paint.
struct PaintedRecord {
  float opacity = 1.0f;
  Rect rect;
};

// How the painted records changed at the last paint pass that stored them:
// `pass` counts those passes. A pass that took the last one's lists whole
// changed none, one that kept rows in place only the nodes it visited
// (`rewritten`, ascending), any other may have changed all (`all`).
// Readers that keep what they saw of the records compare only what changed.
struct PaintedChanges {
  std::uint64_t pass = 0;
  bool all = true;
  std::vector<std::uint32_t> rewritten;
};

// The scale a node was painted at, from the paint's per-node scales; nodes
// past the end paint at scale 1.
[[nodiscard]] inline float paint_scale_of(std::span<const float> scales, std::uint32_t index) {
  return index < scales.size() ? scales[index] : 1.0f;
}

}  // namespace tarn
