#include "tarn/window/host/size_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/int_math.h"

namespace tarn {
namespace {

// The largest float below 2^31 that rounds into the i32 range.
constexpr double kLargestExact = 2147483520.0;

float clamp_component(float value, float low, std::optional<float> high) {
  value = std::isnan(value) ? low : std::max(value, low);
  return high ? std::min(value, *high) : value;
}

std::int32_t screen_coordinate(double value) {
  if (std::isnan(value)) return 0;
  if (value > kLargestExact) return std::numeric_limits<std::int32_t>::max();
  if (value < -kLargestExact) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::round(value));
}

std::uint32_t physical_extent(double value) {
  const double pixels = std::round(value);
  if (!(pixels >= 1.0)) return 1;
  return static_cast<std::uint32_t>(std::min(pixels, 2147483647.0));
}

}  // namespace

wsys::PhysicalSize physical_size_of(LogicalPair size, double scale) {
  return {physical_extent(size.width * scale), physical_extent(size.height * scale)};
}

SizeLimits size_request_limits(std::optional<LogicalPair> min_size,
                               std::optional<LogicalPair> min_override,
                               std::optional<LogicalPair> max_size) {
  SizeLimits limits{min_size.value_or(min_override.value_or(kDefaultMinimumSize)), max_size};
  if (max_size) {
    limits.min.width = std::min(limits.min.width, max_size->width);
    limits.min.height = std::min(limits.min.height, max_size->height);
  }
  return limits;
}

LogicalPair clamp_requested_size(LogicalPair requested, const SizeLimits& limits) {
  const auto high = [&](float LogicalPair::*side) -> std::optional<float> {
    if (!limits.max) return std::nullopt;
    return (*limits.max).*side;
  };
  return {clamp_component(requested.width, limits.min.width, high(&LogicalPair::width)),
          clamp_component(requested.height, limits.min.height, high(&LogicalPair::height))};
}

std::optional<wsys::PhysicalPosition> size_request_position(const PlacementInput& in) {
  const double left = in.monitor.x;
  const double top = in.monitor.y;
  const double right = left + in.monitor.width;
  const double bottom = top + in.monitor.height;
  double x = in.position.x;
  double y = in.position.y;
  double low_x = left;
  double low_y = top;
  double high_x = right;
  double high_y = bottom;
  if (in.center) {
    x = left + std::floor((in.monitor.width - in.outer_width) / 2.0);
    y = top + std::floor((in.monitor.height - in.outer_height) / 4.0);
  } else {
    low_x = std::min(left, x);
    low_y = std::min(top, y);
    high_x = std::max(right, x + in.current.width);
    high_y = std::max(bottom, y + in.current.height);
  }
  x = std::max(std::min(x, high_x - in.outer_width), low_x);
  y = std::max(std::min(y, high_y - in.outer_height), low_y);
  const wsys::PhysicalPosition placed{screen_coordinate(x), screen_coordinate(y)};
  if (placed.x == in.position.x && placed.y == in.position.y) return std::nullopt;
  return placed;
}

PlacedWindow placement_geometry(const WindowPlacement& p, const wsys::Monitor& monitor,
                                LogicalPair current) {
  const double scale = monitor.scale > 0.0 ? monitor.scale : 1.0;
  const LogicalPair screen{static_cast<float>(monitor.width / scale),
                           static_cast<float>(monitor.height / scale)};
  const LogicalPair own{std::max(current.width, 1.0f), std::max(current.height, 1.0f)};
  LogicalPair size = own;
  float x = 0.0f;
  float y = 0.0f;
  switch (p.anchor) {
    case PlacementAnchor::Edges:
      switch (p.horizontal) {
        case PlacementAlign::Start:
          x = p.b;
          break;
        case PlacementAlign::Centre:
          x = (screen.width - size.width) * 0.5f;
          break;
        case PlacementAlign::End:
          x = screen.width - size.width - p.b;
          break;
      }
      y = p.bottom ? screen.height - size.height - p.a : p.a;
      break;
    case PlacementAnchor::SizedAt:
      size = {std::max(p.width, 1.0f), std::max(p.height, 1.0f)};
      x = p.a;
      y = p.b;
      break;
    case PlacementAnchor::Fill:
      size = screen;
      break;
    case PlacementAnchor::TopCentre:
      x = (screen.width - size.width) * 0.5f;
      break;
  }
  return {physical_size_of(size, scale),
          {base::saturating_add(monitor.x, screen_coordinate(x * scale)),
           base::saturating_add(monitor.y, screen_coordinate(y * scale))}};
}

}  // namespace tarn
