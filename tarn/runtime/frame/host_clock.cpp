/*
 * Measures how many time-stamp counter ticks pass per nanosecond by comparing that counter with a
 * reference clock. Calls to host_clock_calibrate share one calibration: the first usable sample
 * becomes the baseline, and later ones are compared with it until a ratio is accepted. Nothing
 * here waits, so the caller must keep calling until it returns true.
 */
#include "tarn/runtime/frame/host_clock.h"

#include <x86intrin.h>

#include <ctime>

namespace tarn {
namespace {

__extension__ typedef unsigned __int128 WideTicks;

// A bracket wider than this was interrupted between its two reads.
constexpr std::uint64_t kMaxBracketNanos = 100'000;
// A midpoint can be off by up to 50,000 ns, so two of them over 20 ms keep the error near 0.5%.
constexpr std::uint64_t kMinSpanNanos = 20'000'000;
constexpr double kMinRatio = 0.5;
constexpr double kMaxRatio = 10.0;

// The product needs 128 bits: at 1 GHz it would overflow 64 bits after about 18 seconds. The
// frequency must not be zero.
std::uint64_t to_nanos(std::uint64_t ticks, std::uint64_t frequency) {
  return static_cast<std::uint64_t>(static_cast<WideTicks>(ticks) * 1'000'000'000u / frequency);
}

std::optional<HostClockSample> bracketed_sample(const HostCounters& counters) {
  const std::uint64_t before = to_nanos(counters.performance(), counters.frequency);
  const std::uint64_t counter = counters.time_stamp();
  const std::uint64_t after = to_nanos(counters.performance(), counters.frequency);
  if (after < before || after - before > kMaxBracketNanos) return std::nullopt;
  return HostClockSample{before + (after - before) / 2, counter};
}

std::optional<double> ratio_since(const HostClockSample& first, const HostClockSample& sample) {
  if (sample.nanos < first.nanos || sample.nanos - first.nanos < kMinSpanNanos) return std::nullopt;
  // The subtraction below is unsigned and would wrap to a huge tick count.
  if (sample.counter < first.counter) return std::nullopt;
  const double ratio = static_cast<double>(sample.counter - first.counter) /
                       static_cast<double>(sample.nanos - first.nanos);
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio)) return std::nullopt;
  return ratio;
}

}  // namespace

HostCounters HostCounters::system() {
  return HostCounters{[] {
                        timespec now{};
                        clock_gettime(CLOCK_MONOTONIC, &now);
                        return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                               static_cast<std::uint64_t>(now.tv_nsec);
                      },
                      1'000'000'000, [] { return static_cast<std::uint64_t>(__rdtsc()); }};
}

bool host_clock_calibrate(HostClockCalibration& calibration, const HostCounters& counters) {
  if (calibration.ticks_per_nano) return true;
  const std::optional<HostClockSample> sample = bracketed_sample(counters);
  if (!sample) return false;
  // On the call that sets the baseline the span is zero, so the result is false.
  if (!calibration.first) calibration.first = *sample;
  calibration.ticks_per_nano = ratio_since(*calibration.first, *sample);
  return calibration.ticks_per_nano.has_value();
}

}  // namespace tarn
