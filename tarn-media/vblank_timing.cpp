/*
 * Keeps one process-wide refresh period and present instant behind a mutex, and extrapolates later
 * vblanks from them. next_vblank_after works on a copy, so the lock is held only while copying.
 * Whether a window is live is a separate atomic flag that needs no lock.
 */
#include "tarn-media/vblank_timing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct SharedTiming {
  std::mutex mutex;
  VblankTiming timing;
};

SharedTiming& shared_timing() {
  static SharedTiming shared;
  return shared;
}

std::atomic<bool>& live_flag() {
  static std::atomic<bool> live{false};
  return live;
}

}  // namespace

void hand_vblank_timing(double refresh_hertz, Clock::time_point present) {
  const double hertz = std::isfinite(refresh_hertz) && refresh_hertz > 0.0 ? refresh_hertz : 60.0;
  const auto period = std::chrono::nanoseconds(std::llround(1e9 / hertz));
  SharedTiming& shared = shared_timing();
  std::lock_guard lock(shared.mutex);
  VblankTiming& timing = shared.timing;
  // A present earlier than the last accepted one skips this limit and is taken at once.
  if (timing.period && present >= timing.refreshed_at && present - timing.refreshed_at < 1s) return;
  // The lower bound is inclusive and the upper is not: 500 Hz gives 2 ms and is kept, 10 Hz gives
  // 100 ms and is refused.
  if (period < 2ms || period >= 100ms) return;
  timing.refreshed_at = present;
  timing.vblank = present;
  timing.period = period;
}

VblankTiming vblank_timing() {
  SharedTiming& shared = shared_timing();
  std::lock_guard lock(shared.mutex);
  return shared.timing;
}

Clock::time_point next_vblank_after(Clock::time_point t) {
  const VblankTiming timing = vblank_timing();
  if (!timing.period) return t;
  const Clock::time_point target = t + 2ms;
  const auto elapsed =
      target > timing.vblank
          ? std::chrono::duration_cast<std::chrono::nanoseconds>(target - timing.vblank)
          : 0ns;
  const std::int64_t p = std::max<std::int64_t>(timing.period->count(), 1);
  // Rounds up to whole periods: with a 16 ms period and t 15 ms after the vblank, the target is 17
  // ms, k is 2 and the result 32 ms.
  const std::int64_t k = elapsed.count() / p + (elapsed.count() % p != 0 ? 1 : 0);
  return timing.vblank +
         std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(k * p));
}

void set_live_window(bool live) {
  live_flag().store(live);
}
bool live_window() {
  return live_flag().load();
}

}  // namespace tarn
