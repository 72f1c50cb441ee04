#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/shape.h"

namespace tarn {

// The window as the layout sees it: its size in logical units, the scale to
// device pixels, and for a window sized to its content the height target
// it follows.
struct WindowMetrics {
  float scale_factor = 1.0f;
  std::uint8_t builder_flag = 0;  // 1 under a dark appearance, which the view's palette follows
  float logical_width = 0.0f;
  float logical_height = 0.0f;
  std::uint8_t frame_color_switch = 0;
  // Windows sized to their content follow a height target.
  std::uint8_t follow_size = 0;
  bool size_lock = false;
  bool size_target_armed = false;
  std::optional<float> size_target;
  // The window's place on the screen, as the host stores it.
  Point window_position;
};

}  // namespace tarn
