#pragma once

// The geometry of a window's size requests: the size a request may ask
// for, and where the window goes on its monitor afterwards.

#include <optional>

#include "platform/wsys/geometry.h"
#include "platform/wsys/monitor.h"
#include "tarn/states/window_placement.h"
#include "tarn/window/window_spec.h"

namespace tarn {

// The least size a window without limits of its own may be asked for.
inline constexpr LogicalPair kDefaultMinimumSize{420.0f, 400.0f};
// The least size of a window sized to its content: its height is the
// content's.
inline constexpr LogicalPair kFitContentMinimum{420.0f, 0.0f};

struct SizeLimits {
  LogicalPair min;
  std::optional<LogicalPair> max;
};

// The window's minimum (its own, else the current override, else the
// default) lowered to its maximum where that is smaller.
[[nodiscard]] SizeLimits size_request_limits(std::optional<LogicalPair> min_size,
                                             std::optional<LogicalPair> min_override,
                                             std::optional<LogicalPair> max_size);
// A requested size within the limits; a NaN component takes the bound.
[[nodiscard]] LogicalPair clamp_requested_size(LogicalPair requested, const SizeLimits& limits);

// A logical size in the window system's pixels, each side rounded and
// kept between 1 and the largest i32.
[[nodiscard]] wsys::PhysicalSize physical_size_of(LogicalPair size, double scale);

// A window of `outer` size, now at `position` with `current` size, placed
// on `monitor`.
struct PlacementInput {
  wsys::Monitor monitor;
  wsys::PhysicalPosition position;
  wsys::PhysicalSize current;
  double outer_width = 0.0;
  double outer_height = 0.0;
  bool center = false;
};

// Centred: half the free width and a quarter of the free height from the
// monitor's corner, inside the monitor. Otherwise where it is, pushed back
// only as far as the monitor and its place before allow. None when it
// stays where it is.
[[nodiscard]] std::optional<wsys::PhysicalPosition> size_request_position(
    const PlacementInput& input);

// The inner size and outer position a placement gives a window of
// `current` logical size on `monitor`, whose scale turns its logical
// pixels into the window system's.
struct PlacedWindow {
  wsys::PhysicalSize size;
  wsys::PhysicalPosition position;
  friend bool operator==(const PlacedWindow&, const PlacedWindow&) = default;
};
[[nodiscard]] PlacedWindow placement_geometry(const WindowPlacement& placement,
                                              const wsys::Monitor& monitor, LogicalPair current);

}  // namespace tarn
