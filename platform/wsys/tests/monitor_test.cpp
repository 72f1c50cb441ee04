/*
 * Checks how a monitor's refresh rate, kept in thousandths of a hertz, becomes a frame interval
 * and a rate in hertz.
 */
#include "platform/wsys/monitor.h"

#include <gtest/gtest.h>

namespace {

TEST(RefreshInterval, UnknownRefreshCountsAsSixtyHertz) {
  using std::chrono::nanoseconds;
  wsys::Monitor monitor;
  // The unknown rate gives a rounded 16,667 µs, while a known 60 Hz gives 10^12 / 60,000 =
  // 16,666,666 ns with the fraction cut off.
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(16'667'000));
  monitor.refresh_millihertz = 60'000;
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(16'666'666));
  monitor.refresh_millihertz = 144'000;
  EXPECT_EQ(wsys::refresh_interval(monitor), nanoseconds(6'944'444));
}

// Zero stands for an unknown rate and gives no value, not 0 Hz.
TEST(RefreshHz, KnownOnlyWhenTheWindowSystemTellsARate) {
  const struct {
    std::uint32_t millihertz;
    std::optional<double> hz;
  } cases[] = {{0, std::nullopt}, {60'000, 60.0}, {144'000, 144.0}, {59'940, 59.94}};
  for (const auto& c : cases) {
    wsys::Monitor monitor;
    monitor.refresh_millihertz = c.millihertz;
    EXPECT_EQ(wsys::refresh_hz(monitor), c.hz) << c.millihertz;
  }
}

}  // namespace
