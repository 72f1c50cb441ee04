#pragma once

// One scroll bar: the scroller's bounds and the thumb as live rectangles,
// and what the scroller last reported of its offsets and extents. Copies
// share all three, so every handler holding one updates the same bar.

#include <memory>
#include <optional>

#include "tarn-core/live.h"
#include "tarn/states/handlers.h"

namespace morvex {

struct ScrollBarState {
  tarn::LiveRect viewport = tarn::LiveRect::make(0, 0, 0, 0);
  // (0, 0, 0, 0) hides the thumb.
  tarn::LiveRect thumb = tarn::LiveRect::make(0, 0, 0, 0);
  // All zero before the first scroll report.
  std::shared_ptr<tarn::ScrollMetrics> metrics = std::make_shared<tarn::ScrollMetrics>();

  // Points of content below the viewport; nothing before the first scroll
  // report.
  [[nodiscard]] std::optional<float> content_below() const;
};

}  // namespace morvex
