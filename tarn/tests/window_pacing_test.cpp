/*
 * Checks the timing rules of a window: the gate that turns redraw requests into frames, the small
 * timers beside it, and the choice of the one instant at which the loop wakes next. Nothing here
 * sleeps; instants are passed in as offsets from a single t0, so the results do not depend on the
 * speed of the machine. The gate, settle and occlusion steps hand back a new state that the caller
 * has to store, while the trim and first-frame calls change the timer they are given.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/frame_pacing.h"
#include "tarn/window/host/pacing_timers.h"
#include "tarn/window/host/redraw_gate.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

const Instant t0 = std::chrono::steady_clock::now();

TEST(RedrawGate, RequestsFramesAndLateTicks) {
  // Two requests from idle both ask; the second keeps the first instant.
  RedrawAsk first = redraw_gate_request(RedrawGate{}, t0);
  RedrawAsk second = redraw_gate_request(first.gate, t0 + 5ms);
  EXPECT_TRUE(first.ask);
  EXPECT_TRUE(second.ask);
  EXPECT_EQ(second.gate, (RedrawGate{RedrawState::Asked, t0}));

  struct Tick {
    std::chrono::nanoseconds at;
    bool drawable;
    RedrawTick action;
  };
  // Time counts from the first request at t0, not from the second at 5 ms: by the second, 16 ms
  // would be just 11 ms of waiting. A frame is forced at 16 ms, not at 15.999, and not for a
  // window that cannot draw, whose gate stays Asked. Each row starts from the same gate.
  const std::vector<Tick> ticks = {
      {microseconds(15'999), true, RedrawTick::Nothing},
      {16ms, false, RedrawTick::Nothing},
      {16ms, true, RedrawTick::ForceFrame},
  };
  for (const Tick& t : ticks) {
    const RedrawTickResult r = redraw_gate_tick(second.gate, t0 + t.at, t.drawable);
    EXPECT_EQ(r.action, t.action) << t.at.count();
    EXPECT_EQ(r.gate.state,
              t.action == RedrawTick::ForceFrame ? RedrawState::InFrame : RedrawState::Asked);
  }

  // A request during a frame is absorbed and owed after it.
  const RedrawGate in_frame = redraw_gate_begin(second.gate);
  const RedrawAsk absorbed = redraw_gate_request(in_frame, t0 + 20ms);
  EXPECT_FALSE(absorbed.ask);
  EXPECT_EQ(absorbed.gate.state, RedrawState::InFrameAsked);
  const RedrawGate owed = redraw_gate_end(absorbed.gate);
  EXPECT_EQ(owed.state, RedrawState::Owed);
  // The owed request goes to the system on the next tick, even for a window that cannot draw. The
  // wait for its frame then starts anew at that tick, 21 ms, not at the 20 ms of the absorbed
  // request.
  const RedrawTickResult asked = redraw_gate_tick(owed, t0 + 21ms, false);
  EXPECT_EQ(asked.action, RedrawTick::AskSystem);
  EXPECT_EQ(asked.gate, (RedrawGate{RedrawState::Asked, t0 + 21ms}));
  // A frame during which nothing was requested owes nothing.
  EXPECT_EQ(redraw_gate_end(in_frame).state, RedrawState::Idle);
}

TEST(SettleDeadline, QuietPeriodsAreCappedAtOneSecondAfterTheFirstTouch) {
  SettleDeadline d;
  // Each pair is a touch and the deadline it leads to: 250 ms after the touch, but no later than
  // one second after the first. The touch at 800 ms would give 1050 ms and is cut to 1000 ms, so
  // steady touching cannot put the deadline off forever.
  const std::vector<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> touches = {
      {0ms, 250ms}, {200ms, 450ms}, {400ms, 650ms}, {600ms, 850ms}, {800ms, 1000ms}};
  for (const auto& [at, due] : touches) {
    d = settle_deadline_touch(d, t0 + at);
    EXPECT_EQ(d.deadline, t0 + due) << at.count();
  }
  SettleDeadline fired = d;
  fired.state = SettleDeadline::State::Fired;
  // Once fired, the deadline ignores touches until a touch without an instant clears it. The next
  // touch then opens a new period with a cap of its own: 2 s plus 250 ms.
  EXPECT_EQ(settle_deadline_touch(fired, t0 + 900ms), fired);
  const SettleDeadline cleared = settle_deadline_touch(fired, std::nullopt);
  EXPECT_EQ(cleared.state, SettleDeadline::State::None);
  const SettleDeadline again = settle_deadline_touch(cleared, t0 + 2s);
  EXPECT_EQ(again.start, t0 + 2s);
  EXPECT_EQ(again.deadline, t0 + 2250ms);
}

TEST(RuntimeDeadline, ATimerWakesNoSoonerThanAFrameAfterTheLastOne) {
  auto rt = test::make_runtime();
  EXPECT_EQ(rt->next_deadline(), std::nullopt) << "no clock yet";
  // The anchor is the instant of clock time zero and the clock stands one second after it, so a
  // deadline of 3.0 means t0 + 3 s.
  rt->motion.clock_anchor = t0;
  rt->motion.clock = 1.0;
  EXPECT_EQ(rt->next_deadline(), std::nullopt) << "nothing due";
  // Due 1 ms after the clock's 1.0, this timer is put back to a full frame after it: 1 s plus a
  // sixtieth of a second, 16.667 ms. The later 3.0 is past that floor and stays as it is.
  rt->timers.deadlines = {1.001};
  EXPECT_EQ(rt->next_deadline(), t0 + 1s + microseconds(16'667));
  rt->timers.deadlines = {3.0};
  EXPECT_EQ(rt->next_deadline(), t0 + 3s);
  // The timer at 3.0 is still set; the earlier of the two deadlines wins.
  rt->frame_state.settle_deadline = 2.5;
  EXPECT_EQ(rt->next_deadline(), t0 + 2500ms);
  EXPECT_EQ(rt->instant_at(-1.0), std::nullopt);
  EXPECT_EQ(rt->instant_at(0.25), t0 + 250ms);
}

TEST(NextWake, EarliestOfTheRuntimeAndTheWindowsTimers) {
  struct Case {
    const char* name;
    bool window;
    bool shown;
    std::optional<Instant> runtime;
    // Null leaves the pacing in its default state.
    std::function<void(WindowPacing&)> set;
    std::optional<Instant> wake;
    // First the instant at which the renderer wants to be looked at again, then whether a GPU
    // frame is awaited.
    RendererWake renderer{};
  };
  const Instant now = t0 + 1s;
  // An overdue runtime deadline normally comes back unchanged, so the loop runs at once. With a
  // frame asked for it is held until 250 ms after input_ready: ready at now - 100 ms gives now +
  // 150 ms. A registered swap wait or an awaited GPU frame leaves the runtime's deadline out
  // altogether.
  const std::vector<Case> cases = {
      {"nothing pending sleeps", true, true, std::nullopt, nullptr, std::nullopt},
      {"no window: the runtime alone", false, false, now + 5ms, nullptr, now + 5ms},
      {"a past deadline with a frame asked waits for it", true, true, now - 1ms,
       [&](WindowPacing& w) { w.input_ready = now - 100ms; }, now + 150ms},
      {"a past deadline without a frame asked runs now", true, true, now - 1ms, nullptr, now - 1ms},
      {"a registered frame wait drops the runtime", true, true, now + 5ms,
       [](WindowPacing& w) { w.swap_wait_registered = true; }, std::nullopt},
      {"a due deadline while a GPU frame is awaited", true, true, now - 1ms, nullptr,
       std::nullopt, {std::nullopt, true}},
      {"the renderer state's watch", true, true, now + 1s, nullptr, now + 100ms,
       {now + 100ms, false}},
      {"the delayed redraw", true, true, std::nullopt,
       [&](WindowPacing& w) { w.delayed_redraw = settle_deadline_touch({}, now); }, now + 250ms},
      {"a hidden window's refresh", true, false, std::nullopt,
       [&](WindowPacing& w) {
         // The stored instant is the start of the wait, and the wake comes 250 ms after it.
         w.hidden_refresh = {HiddenRefresh::State::Pending, now};
       },
       now + 250ms},
      {"a drag hovering a shown window", true, true, now + 1s,
       [](WindowPacing& w) { w.drop_hover = true; }, now + 16ms},
      {"the surface retry", true, true, now + 1s,
       [&](WindowPacing& w) { w.retry.deadline = now + 40ms; }, now + 40ms},
      {"the memory trim after the last frame", true, true, std::nullopt,
       [&](WindowPacing& w) {
         // Here the stored instant is the deadline itself, with nothing added.
         w.trim_deadline = {TrimDeadline::State::At, now + 10s};
       },
       now + 10s},
      {"a spent trim wakes nothing", true, true, std::nullopt,
       [&](WindowPacing& w) {
         // The old instant stays behind in a spent deadline, so the state has to be looked at
         // first; otherwise now - 1 s would win as the earliest.
         w.trim_deadline = {TrimDeadline::State::Spent, now - 1s};
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    WindowPacing w;
    if (c.set) c.set(w);
    EXPECT_EQ(next_wake_of(c.window ? &w : nullptr, c.shown, c.runtime, now, c.renderer), c.wake)
        << c.name;
  }
}

// The window's timers alone: with none set the given instant comes back
// as it is, past or not, whatever the frame asked for.
TEST(NextWake, TheEarliestDeadlineOfNoTimerIsTheGivenInstant) {
  const Instant now = t0 + 1s;
  WindowPacing w;
  w.input_ready = now - 100ms;
  // With the same input_ready, next_wake_of would move this overdue instant to now + 150 ms;
  // earliest_deadline leaves that to its caller.
  EXPECT_EQ(earliest_deadline(now - 1ms, &w, true, now), now - 1ms);
  EXPECT_EQ(earliest_deadline(now + 5s, nullptr, true, now), now + 5s);
  EXPECT_EQ(earliest_deadline(std::nullopt, &w, true, now), std::nullopt);
  w.retry.deadline = now + 40ms;
  EXPECT_EQ(earliest_deadline(now + 5s, &w, true, now), now + 40ms);
  EXPECT_EQ(earliest_deadline(now + 5s, nullptr, true, now), now + 5s)
      << "without a window its timers take no part";
}

// Hiding twice with no frame in between trims once; a trim that came due
// in between does not keep the next hide from trimming.
TEST(TrimDeadline, HidesTrimOncePerDrawnFrameAndADueTrimOnce) {
  struct Step {
    const char* name;
    bool drawn;
    TrimKind kind;
    Instant at;
    bool trims;
  };
  // The rows share one deadline and depend on their order. The frame at 5 s makes a trim due at 15
  // s: the check at 5 s is too early, the one at 20 s trims, and the one at 30 s finds it spent.
  // The hide at 31 s still trims, although no frame was drawn since, because a trim that came due
  // does not count as a hide's.
  const Step steps[] = {
      {"nothing drawn yet", false, TrimKind::Now, t0, false},
      {"a hide after a frame", true, TrimKind::Now, t0 + 1s, true},
      {"a second hide", false, TrimKind::Now, t0 + 2s, false},
      {"not yet due", true, TrimKind::WhenDue, t0 + 5s, false},
      {"due", false, TrimKind::WhenDue, t0 + 20s, true},
      {"due once", false, TrimKind::WhenDue, t0 + 30s, false},
      {"the hide after it", false, TrimKind::Now, t0 + 31s, true},
  };
  TrimDeadline deadline;
  for (const Step& step : steps) {
    // A drawn frame arms the deadline again whatever its state was, which is what lets the next
    // hide trim.
    if (step.drawn) deadline = {TrimDeadline::State::At, step.at + 10s};
    EXPECT_EQ(take_trim(deadline, step.kind, step.at), step.trims) << step.name;
  }
}

TEST(OcclusionTimer, HoldsWhileThePointerIsBusyAndBacksOffWhileCovered) {
  OcclusionTimer timer;
  timer = timer.step(OcclusionTimer::Note{true, false, t0}).timer;
  // The timers returned by the two checks are dropped, so both look at the state left by the note
  // at t0.
  EXPECT_FALSE(timer.step(OcclusionTimer::Check{t0 + 249ms}).fire);
  EXPECT_TRUE(timer.step(OcclusionTimer::Check{t0 + 250ms}).fire);
  std::vector<std::chrono::milliseconds> intervals;
  // The first covered note starts at 250 ms, so the busy note before it does not count towards the
  // back-off. Each further one doubles the interval up to one second: 250, 500, 1000, then 1000
  // again.
  for (int i = 0; i < 5; ++i) {
    timer = timer.step(OcclusionTimer::Note{false, true, t0}).timer;
    intervals.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(timer.interval));
  }
  EXPECT_EQ(intervals, (std::vector{250ms, 500ms, 1000ms, 1000ms, 1000ms}));
  EXPECT_EQ(timer.deadline(), t0 + 1s);
  EXPECT_EQ(timer.step(OcclusionTimer::Note{false, false, t0}).timer.state,
            OcclusionTimer::State::Idle);
  // Stopping gives back a default timer, so the grown interval is forgotten as well.
  EXPECT_EQ(timer.step(OcclusionTimer::Stop{}).timer, OcclusionTimer{});
}

TEST(FirstFrameTimer, AnswersOncePerReadinessAndPerHiddenMark) {
  FirstFrameTimer timer;
  // A ready check of a window not shown arms the timer and marks it ready.
  EXPECT_FALSE(first_frame_ready_check(timer, true, false, t0));
  EXPECT_EQ(timer.phase, FirstFrameTimer::Phase::Armed);
  EXPECT_EQ(timer.end, t0 + 2s);
  // Expiring uses up the readiness noted by the check above, so the second call has nothing to
  // answer.
  EXPECT_TRUE(first_frame_expire(timer));
  EXPECT_FALSE(first_frame_expire(timer));
  EXPECT_TRUE(first_frame_ready_check(timer, false, true, t0)) << "shown: nothing changes";

  (void)timer.apply({FirstFrameTimer::Event::Hidden, t0 + 5ms});
  (void)timer.apply({FirstFrameTimer::Event::Hidden, t0 + 2ms});
  // The earlier instant wins even though it was reported second: 2 ms replaces 5 ms.
  EXPECT_EQ(std::get<Instant>(*timer.hidden_mark), t0 + 2ms);
  EXPECT_TRUE(first_frame_take_hidden(timer));
  EXPECT_FALSE(first_frame_take_hidden(timer));
  (void)timer.apply({FirstFrameTimer::Event::Hidden, t0 + 9ms});
  // Taking leaves a marker behind instead of emptying the field; with an empty field the report at
  // 9 ms would count as a new mark.
  EXPECT_FALSE(first_frame_take_hidden(timer)) << "a taken mark stays taken";

  FirstFrameTimer quiet;
  (void)quiet.apply({FirstFrameTimer::Event::Quiet});
  (void)quiet.apply({FirstFrameTimer::Event::Start, t0});
  (void)quiet.apply({FirstFrameTimer::Event::Cancel});
  // After Quiet, a start and a cancel still finish the timer, but leave no step behind.
  EXPECT_EQ(quiet.phase, FirstFrameTimer::Phase::Finished);
  EXPECT_FALSE(quiet.step);
}

TEST(SizeRequest, PlaceOnlyRequestsKeepAPendingResize) {
  const SizeRequestPayload place{SizeRequestKind::Place, 10.0f, 20.0f, 0, true};
  const SizeRequestPayload resize{SizeRequestKind::ResizeAndPlace, 640.0f, 480.0f, 1, false};
  const SizeRequest placed = merge_size_request(std::nullopt, place, false);
  EXPECT_EQ(placed.kind, SizeRequestKind::Place);
  EXPECT_TRUE(placed.center);
  EXPECT_FALSE(placed.transition);
  const SizeRequest resized = merge_size_request(std::nullopt, resize, false);
  EXPECT_TRUE(resized.transition);
  EXPECT_EQ(resized.transition_seconds, 0.3);
  // The same resize loses its transition when the last argument is true.
  EXPECT_FALSE(merge_size_request(std::nullopt, resize, true).transition);
  SizeRequest kept = resized;
  kept.center = true;
  // The pending resize keeps its kind, size and transition and takes over just the centring.
  // Replacing it with the newer request would lose the resize.
  EXPECT_EQ(merge_size_request(resized, place, false), kept);
}

}  // namespace
}  // namespace tarn
