#pragma once

// One scroll bar: the scroller's viewport and the thumb as live rectangles,
// and what the scroller last reported of its offsets and extents.

#include <optional>

#include "tarn-core/live.h"
#include "tarn/states/handlers.h"

namespace morvex {

struct ScrollRecord {
  float offset = 0.0f;
  float max_offset = 0.0f;
  tarn::ScrollMetrics metrics;
};

struct ScrollBarState {
  tarn::LiveRect viewport = tarn::LiveRect::make(0, 0, 0, 0);
  tarn::LiveRect thumb = tarn::LiveRect::make(0, 0, 0, 0);
  ScrollRecord scroll;

  // Points of content below the viewport; nothing before the first layout
  // report.
  [[nodiscard]] std::optional<float> content_below() const;
};

}  // namespace morvex
