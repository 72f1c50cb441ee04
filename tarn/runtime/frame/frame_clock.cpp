#include "tarn/runtime/frame/frame_clock.h"

#include <algorithm>

#include "base/fatal.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// Moves each started motion along its curve by `seconds` of its own clock.
// The store's own shift moves motion later; a present delay moves it the
// other way. Each live track moves once, however many keys name it.
void advance_started(MotionStore& store, std::vector<MotionKey>& keys, double seconds) {
  if (!(seconds > 0.0)) return;
  std::ranges::sort(keys, [](MotionKey a, MotionKey b) { return a.track < b.track; });
  std::uint32_t last = kNone;
  for (const MotionKey key : keys) {
    if (key.track == last || !store.is_valid(key)) continue;
    last = key.track;
    const double rate = static_cast<double>(store.owner_rate(store.owner_of(key.track)));
    store.shift_track(key.track, -seconds * rate);
  }
}

}  // namespace

double elapsed_seconds(Instant last, Instant now) {
  if (now < last) return 0.0;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
  const auto whole = static_cast<std::uint64_t>(nanos / 1'000'000'000);
  const auto rest = static_cast<std::uint32_t>(nanos % 1'000'000'000);
  return static_cast<double>(whole) + static_cast<double>(rest) / 1e9;
}

Instant FrameClock::last() const {
  return std::visit([](const auto& s) { return s.last; }, state_);
}

ClockOutput FrameClock::tick(const ClockCommand& command) {
  return std::visit(
      [this](const auto& c) -> ClockOutput {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, clock_command::Rest>) {
          return rest(c.now);
        } else if constexpr (std::is_same_v<C, clock_command::Frame>) {
          return frame(c.now, c.real_time);
        } else {
          return motion_tick(c.now);
        }
      },
      command);
}

ClockOutput FrameClock::rest(Instant now) {
  if (auto* framed = std::get_if<clock_state::Framed>(&state_)) {
    spare_keys_ = std::move(framed->keys);
  }
  state_ = clock_state::Resting{std::max(last(), now)};
  return clock_output::Nothing{};
}

ClockOutput FrameClock::frame(Instant now, bool real_time) {
  const double elapsed = elapsed_seconds(last(), now);
  const Instant later = std::max(last(), now);
  auto* framed = std::get_if<clock_state::Framed>(&state_);
  if (framed == nullptr) {
    state_ = clock_state::Framed{std::exchange(spare_keys_, {}), later};
    framed = &std::get<clock_state::Framed>(state_);
  }
  framed->last = later;
  framed->keys.clear();
  clock_output::Frame out;
  out.keys = &framed->keys;
  if (real_time) {
    const double gap = std::min(elapsed, kMaxFrameGap);
    out.step = std::min(gap, kFrameStep);
    out.catch_up = gap - out.step;
  } else {
    out.step = kFrameStep;
  }
  return out;
}

ClockOutput FrameClock::motion_tick(Instant now) {
  auto* framed = std::get_if<clock_state::Framed>(&state_);
  if (framed == nullptr) return clock_output::Nothing{};
  const Instant frame_at = framed->last;
  spare_keys_ = std::move(framed->keys);
  state_ = clock_state::Ticked{frame_at};
  if (spare_keys_.empty()) return clock_output::Nothing{};
  const double dt = std::min(elapsed_seconds(frame_at, now), kMaxFrameGap);
  if (!(dt > 0.0)) return clock_output::Nothing{};
  return clock_output::MotionTick{dt, &spare_keys_};
}

ClockedFrame Runtime::clocked_frame(FrameClock& frame_clock, AppHooks& hooks, Instant now,
                                    bool real_time) {
  const bool wants_real_time = real_time || frame_state.real_time_frame != 0;
  ClockOutput output = frame_clock.tick(clock_command::Frame{now, wants_real_time});
  auto* frame = std::get_if<clock_output::Frame>(&output);
  if (frame == nullptr) base::fatal("tarn: the frame clock answered a frame without a frame");
  frame_state.frame_instant = now;
  const bool result = run_frame(hooks, frame->catch_up, frame->step);
  const std::span<const MotionKey> started = motion.scene.store().previous_started();
  frame->keys->insert(frame->keys->end(), started.begin(), started.end());
  return ClockedFrame{result, frame->catch_up + frame->step};
}

void tick_motion_clock(FrameClock& clock, Runtime& runtime, Instant now) {
  ClockOutput output = clock.tick(clock_command::MotionTick{now});
  auto* tick = std::get_if<clock_output::MotionTick>(&output);
  if (tick == nullptr) return;
  advance_started(runtime.motion.scene.store(), *tick->keys,
                  tick->dt * static_cast<double>(runtime.motion.time_scale));
}

}  // namespace tarn
