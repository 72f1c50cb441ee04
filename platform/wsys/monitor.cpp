/*
 * Converts a monitor's refresh rate from thousandths of a hertz into hertz or a frame time.
 */
#include "platform/wsys/monitor.h"

namespace wsys {

std::optional<double> refresh_hz(const Monitor& monitor) {
  if (monitor.refresh_millihertz == 0) return std::nullopt;
  return monitor.refresh_millihertz / 1000.0;
}

std::chrono::nanoseconds refresh_interval(const Monitor& monitor) {
  if (monitor.refresh_millihertz == 0) return std::chrono::nanoseconds(16'667'000);
  // Rounded down: 59,940 gives 16,683,350 ns.
  return std::chrono::nanoseconds(1'000'000'000'000ull / monitor.refresh_millihertz);
}

}  // namespace wsys
