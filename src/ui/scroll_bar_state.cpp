/*
 * Tells the distance left to scroll, taking a zero height as no report.
 */
#include "src/ui/scroll_bar_state.h"

namespace morvex {

std::optional<float> ScrollBarState::content_below() const {
  const tarn::ScrollMetrics& m = *metrics;
  if (!(m.height > 0.0f)) return std::nullopt;
  return m.max_offset_y - m.offset_y;
}

}  // namespace morvex
