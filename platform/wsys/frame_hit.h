#pragma once

#include <cstdint>

#include "platform/wsys/geometry.h"

namespace wsys {

// What a point of a window without the system frame is: one of its resize
// edges or corners, or the client area (the caption included, which the
// application answers itself).
enum class FrameHit : std::uint8_t {
  Client,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// `border` in physical pixels; a maximised window has no resize edges.
[[nodiscard]] FrameHit frame_hit_test(PhysicalSize window, double x, double y, double border,
                                      bool maximised);

}  // namespace wsys
