/*
 * Works out when the next frame is due from the settle deadline and the earliest timer, and turns
 * motion time into real instants. Motion seconds count from the clock anchor, so without one no
 * instant comes out and no deadline counts as reached. The timer list must be sorted, since just
 * its front is read.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// IEEE 754 totalOrder, as the timer list sorts.
bool total_less(double a, double b) {
  const auto key = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    // Negative values order backwards by their bits, so the lower 63 bits are flipped: -0.0
    // becomes -1, just below +0.0 at 0.
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
  };
  return key(a) < key(b);
}

// Seconds as a duration; none for a negative, not-a-number or too large
// value, which names no instant.
std::optional<std::chrono::nanoseconds> seconds_duration(double seconds, Instant origin) {
  if (!(seconds >= 0.0)) return std::nullopt;
  // Whole and fractional seconds are scaled apart, so the rounding touches just the fraction: 1.25
  // gives 1e9 + 250000000. Infinity turns into not-a-number here and fails the range test below.
  const double nanos =
      std::floor(seconds) * 1e9 + std::round((seconds - std::floor(seconds)) * 1e9);
  const double room = static_cast<double>(std::numeric_limits<std::int64_t>::max() -
                                          origin.time_since_epoch().count());
  if (!(nanos < room)) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

}  // namespace

std::optional<double> Runtime::next_frame_deadline() const {
  std::optional<double> deadline = frame_state.settle_deadline;
  if (!timers.deadlines.empty() && (!deadline || total_less(timers.deadlines.front(), *deadline))) {
    deadline = timers.deadlines.front();
  }
  return deadline;
}

bool Runtime::next_deadline_in(std::optional<Instant> instant) const {
  if (!instant || !motion.clock_anchor) return false;
  const std::optional<double> deadline = next_frame_deadline();
  if (!deadline) return false;
  const std::optional<std::chrono::nanoseconds> offset =
      seconds_duration(*deadline, *motion.clock_anchor);
  return offset && *instant >= *motion.clock_anchor + *offset;
}

std::optional<Instant> Runtime::instant_at(double seconds) const {
  if (!motion.clock_anchor) return std::nullopt;
  const std::optional<std::chrono::nanoseconds> offset =
      seconds_duration(seconds, *motion.clock_anchor);
  if (!offset) return std::nullopt;
  return *motion.clock_anchor + *offset;
}

std::optional<Instant> Runtime::next_deadline() const {
  // A timer never wakes the window sooner than a frame after the last one.
  constexpr std::chrono::nanoseconds kFrame{16'667'000};
  const std::optional<Instant> last_frame = instant_at(motion.clock);
  std::optional<Instant> timer;
  if (!timers.deadlines.empty()) {
    const std::optional<Instant> earliest = instant_at(timers.deadlines.front());
    if (earliest && last_frame) {
      // With the last frame at 10.0 s, a timer due at 10.005 s waits until 10.016667 s; the settle
      // deadline below gets no such floor.
      timer = std::max(*earliest, *last_frame + kFrame);
    } else {
      timer = earliest ? earliest : last_frame;
    }
  }
  std::optional<Instant> wake;
  if (frame_state.settle_deadline) wake = instant_at(*frame_state.settle_deadline);
  if (timer && wake) return std::min(*timer, *wake);
  return timer ? timer : wake;
}

}  // namespace tarn
