/*
 * Feeds host_clock_calibrate scripted counter readings and checks when it settles on a ratio of
 * ticks to nanoseconds and when it refuses. The calibration keeps its first sample between calls,
 * so each test calls it repeatedly on one object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tarn/runtime/frame/host_clock.h"

namespace tarn {
namespace {

// Counters that answer scripted readings, performance counter in
// microseconds; each calibration reads it twice around one TSC reading.
struct ScriptedCounters {
  std::vector<std::uint64_t> micros;
  std::vector<std::uint64_t> ticks;
  std::size_t next_micros = 0;
  std::size_t next_ticks = 0;

  // The lambdas borrow this object, so it must outlive the counters. at() throws once a script
  // runs out, so a read too many fails the test.
  HostCounters counters() {
    return HostCounters{[this] { return micros.at(next_micros++); }, 1'000'000,
                        [this] { return ticks.at(next_ticks++); }};
  }
};

TEST(HostClockCalibrate, NeedsTwentyMillisecondsBetweenSamples) {
  // The second sample comes 10 ms after the first, too soon. The third comes after 25 ms:
  // 50,000,000 ticks over 25,000,000 ns gives 2.0.
  ScriptedCounters script{{0, 10, 10'000, 10'010, 25'000, 25'010}, {0, 20'000'000, 50'000'000}};
  HostClockCalibration calibration;
  const HostCounters counters = script.counters();
  EXPECT_FALSE(host_clock_calibrate(calibration, counters));
  EXPECT_FALSE(host_clock_calibrate(calibration, counters));
  EXPECT_FALSE(calibration.ticks_per_nano.has_value());
  EXPECT_TRUE(host_clock_calibrate(calibration, counters));
  EXPECT_DOUBLE_EQ(*calibration.ticks_per_nano, 2.0);
  // Once calibrated, the call succeeds without reading the counters again, so the count stays at
  // 6.
  EXPECT_TRUE(host_clock_calibrate(calibration, counters));
  EXPECT_EQ(script.next_micros, 6u);
}

TEST(HostClockCalibrate, RefusesDisturbedBracketsAndImplausibleRatios) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> micros;
    std::vector<std::uint64_t> ticks;
  };
  // Over 25 ms the last two rows give 0.48 and 10.4 ticks per nanosecond, just outside the
  // accepted range.
  const Case cases[] = {
      {"a bracket over 100 microseconds", {0, 10, 25'000, 25'101}, {0, 50'000'000}},
      {"the counter went backwards", {0, 10, 25'000, 25'010}, {1'000, 0}},
      {"a ratio below 0.5", {0, 10, 25'000, 25'010}, {0, 12'000'000}},
      {"a ratio above 10", {0, 10, 25'000, 25'010}, {0, 260'000'000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCounters script{c.micros, c.ticks};
    HostClockCalibration calibration;
    const HostCounters counters = script.counters();
    host_clock_calibrate(calibration, counters);
    EXPECT_FALSE(host_clock_calibrate(calibration, counters));
    EXPECT_FALSE(calibration.ticks_per_nano.has_value());
  }
}

}  // namespace
}  // namespace tarn
