#pragma once

// Where a handler asks its window to go on a monitor, and where on the
// screen to move it.

#include <cstdint>
#include <optional>
#include <utility>

namespace tarn {

// A placement's display choice: kinds 0–5 and 8 name a monitor, 9 names
// one when its flag says so, 7 is the monitor under the pointer, 6 names
// none.
struct DisplayChoice {
  std::uint8_t kind = 6;
  std::optional<std::uint64_t> handle;
  friend bool operator==(const DisplayChoice&, const DisplayChoice&) = default;
};

// How the window's size and offset inside its monitor are found.
enum class PlacementAnchor : std::uint8_t {
  // The window's own size, `a` from the top (or bottom) edge and `b` from
  // the side the horizontal option names.
  Edges = 0,
  // The explicit size at the offset (a, b).
  SizedAt = 1,
  Fill = 2,
  // The window's own size, centred at the top.
  TopCentre = 3,
};

enum class PlacementAlign : std::uint8_t { Start = 0, Centre = 1, End = 2 };

// Logical pixels of the chosen monitor.
struct WindowPlacement {
  DisplayChoice display;
  // A screen point in the window system's pixels that picks the monitor.
  std::optional<std::pair<double, double>> point;
  PlacementAnchor anchor = PlacementAnchor::Edges;
  PlacementAlign horizontal = PlacementAlign::Start;
  bool bottom = false;
  float a = 0.0f;
  float b = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// A screen position in the window system's pixels.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

}  // namespace tarn
