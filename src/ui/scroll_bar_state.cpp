#include "src/ui/scroll_bar_state.h"

namespace morvex {

std::optional<float> ScrollBarState::content_below() const {
  const tarn::ScrollMetrics& m = scroll.metrics;
  if (!(m.viewport_height > 0.0f)) return std::nullopt;
  return m.content_height - m.viewport_height - m.offset_y;
}

}  // namespace morvex
