#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/rc.h"

namespace tarn {

// The cursors the window system shows by name, and the three the runtime
// draws itself (plus and hidden are images).
enum class CursorKind : std::uint8_t {
  Default = 0,
  Pointer = 1,
  Text = 2,
  Grab = 3,
  Grabbing = 4,
  NotAllowed = 5,
  Move = 6,
  ColumnResize = 7,
  RowResize = 8,
  Crosshair = 9,
  Plus = 10,
  ZoomIn = 11,
  ZoomOut = 12,
  Hidden = 13,
};

// An application's cursor picture: encoded image bytes authored at twice
// their size in points, and the hot spot in points of that design size.
struct CursorImage {
  base::Rc<std::string> bytes;
  float hot_x = 0.0f;
  float hot_y = 0.0f;
  // Scaled with the nearest-neighbour filter instead of a smooth one.
  std::uint8_t pixelated = 0;
};

// What a window wants shown: a named cursor or an image.
using CursorRequest = std::variant<CursorKind, CursorImage>;

[[nodiscard]] bool same_cursor_image(const CursorImage& a, const CursorImage& b);
[[nodiscard]] bool same_cursor(const CursorRequest& a, const CursorRequest& b);

}  // namespace tarn
