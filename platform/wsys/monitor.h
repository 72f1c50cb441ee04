#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace wsys {

// One monitor as the window system lists it: its whole rectangle (not the
// work area) in physical screen pixels.
struct Monitor {
  std::string name;
  std::uint64_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double scale = 1.0;
  bool primary = false;
  // 0 when the window system does not know it.
  std::uint32_t refresh_millihertz = 0;
};

// The monitor's refresh rate in hertz; none when the window system does
// not know it.
[[nodiscard]] std::optional<double> refresh_hz(const Monitor& monitor);

// The time between two refreshes; an unknown refresh counts as 60 Hz.
[[nodiscard]] std::chrono::nanoseconds refresh_interval(const Monitor& monitor);

}  // namespace wsys
