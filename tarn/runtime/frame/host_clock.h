#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tarn {

// The two counters the host clock compares: the system's performance counter
// (ticks at `frequency` per second) and the processor's time-stamp counter.
struct HostCounters {
  std::function<std::uint64_t()> performance;
  std::uint64_t frequency = 1'000'000'000;
  std::function<std::uint64_t()> time_stamp;

  // CLOCK_MONOTONIC in nanoseconds and the processor's TSC.
  [[nodiscard]] static HostCounters system();
};

struct HostClockSample {
  std::uint64_t nanos = 0;
  std::uint64_t counter = 0;
};

// How fast the time-stamp counter runs against the performance counter, so
// that input timestamps read from the former become clock time. A failed
// calibration keeps the first sample and leaves the ratio unset.
struct HostClockCalibration {
  std::optional<HostClockSample> first;
  std::optional<double> ticks_per_nano;
};

// Answers whether the ratio is known after this call.
bool host_clock_calibrate(HostClockCalibration& calibration, const HostCounters& counters);

}  // namespace tarn
