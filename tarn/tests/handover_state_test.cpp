/*
 * Exercises the state machine that moves a window from the CPU renderer to the GPU. Most tests
 * build a FrameMode or HandOver by hand and pass invented instants to functions such as
 * watchdog_turn, adoption_now and hand_over_gate, so limits are checked to the millisecond without
 * sleeping. Those functions write progress back into the state they are given, for example
 * first_ready, raised and phase_start, so the order of calls within a test matters. The last test
 * instead runs an AppHost on the headless loop.
 */
#include "tarn/window/host/handover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Lies well after the default Instant, so that tests can also step back from it, as the slow start
// at kStart - 30s does.
const Instant kStart = Instant{} + 100s;

// Attempt 2 is a recognisable value that the watchdog has to hand back with its failure.
frame_mode::HandingOver handing_over_since(Instant begun) {
  HandOver hand_over;
  hand_over.phase_start = begun;
  hand_over.attempt = 2;
  return frame_mode::HandingOver{std::move(hand_over)};
}

// Leaves raised, for_video and first_ready at their defaults. Tests that need them set go through
// running_of.
FrameMode running_since(Instant started, bool in_motion = false) {
  gpu_start::Running running;
  running.started = started;
  running.in_motion = in_motion;
  return frame_mode::CpuBoot{std::move(running)};
}

// Returns a reference into the mode, so it is good only while the mode keeps this alternative.
// std::get throws if no start is running.
gpu_start::Running& running_of(FrameMode& mode) {
  return std::get<gpu_start::Running>(std::get<frame_mode::CpuBoot>(mode).start);
}

TEST(HandOverState, AReadyGpuWhileTheUiMovesIsAdoptedASecondAfterItWasFirstReady) {
  struct Case {
    const char* name;
    bool in_motion;
    bool ready;
    std::chrono::milliseconds at;
    Adoption want;
  };
  FrameMode moving = running_since(kStart, true);
  gpu_start::Running& running = running_of(moving);
  for (const Case& c : {
           Case{"first found ready", true, true, 0ms, Adoption::Deferred},
           Case{"half a second on", true, true, 500ms, Adoption::Deferred},
           Case{"a second on", true, true, 1000ms, Adoption::Take},
       }) {
    SCOPED_TRACE(c.name);
    // The first call stamps first_ready with kStart and the later ones measure from that stamp, so
    // the rows share one start and must run in this order. The limit is inclusive: 500 ms still
    // defers, exactly 1000 ms takes.
    EXPECT_EQ(adoption_now(running, c.ready, kStart + c.at), c.want);
  }
  EXPECT_EQ(running.first_ready, kStart);
  FrameMode resting = running_since(kStart, false);
  EXPECT_EQ(adoption_now(running_of(resting), true, kStart), Adoption::Take);
  // With the UI at rest nothing is deferred, so no first_ready is stamped.
  EXPECT_FALSE(running_of(resting).first_ready);
  FrameMode failing = running_since(kStart, true);
  EXPECT_EQ(adoption_now(running_of(failing), false, kStart), Adoption::Take)
      << "a failure is never held back";
  FrameMode for_video = running_since(kStart, true);
  running_of(for_video).for_video = true;
  EXPECT_EQ(adoption_now(running_of(for_video), true, kStart), Adoption::Take)
      << "a start for a video: the motion is the video, which only the GPU shows";

  // The watchdog adopts what the deferral kept once its second is up.
  EXPECT_FALSE(watchdog_turn(moving, kStart + 999ms, true).adopt);
  EXPECT_TRUE(watchdog_turn(moving, kStart + 1s, true).adopt);
}

TEST(HandOverState, ThreeFailedStartsGiveUpAndTheFirstTwoRetryThirtySecondsLater) {
  FrameMode mode = frame_mode::CpuBoot{};
  // The last two arguments are the CPU-only setting and whether the first frame has finished. A
  // default CpuBoot has no retry time to wait for, so it is due at once.
  EXPECT_TRUE(gpu_retry_due(mode, kStart, false, true)) << "the first start";
  for (std::uint8_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The first argument is the number of the try that failed. Tries 1 and 2 return to Idle with
    // that count and a retry 30 s on, and a third gives up.
    mode = frame_mode::CpuBoot{start_after_failure(attempt, kStart)};
    const auto& idle = std::get<gpu_start::Idle>(std::get<frame_mode::CpuBoot>(mode).start);
    EXPECT_EQ(idle.retry_at, kStart + 30s);
    EXPECT_EQ(idle.attempts, attempt);
    // The retry time is inclusive, and gpu_retry_due and the watchdog must agree on it: neither
    // starts at 29 s, both do at 30 s.
    EXPECT_FALSE(gpu_retry_due(mode, kStart + 29s, false, true));
    EXPECT_TRUE(gpu_retry_due(mode, kStart + 30s, false, true));
    EXPECT_FALSE(watchdog_turn(mode, kStart + 29s, true).retry);
    EXPECT_TRUE(watchdog_turn(mode, kStart + 30s, true).retry);
    EXPECT_FALSE(watchdog_turn(mode, kStart + 30s, false).retry)
        << "not before the first frame finished";
  }
  mode = frame_mode::CpuBoot{start_after_failure(3, kStart)};
  EXPECT_TRUE(std::holds_alternative<gpu_start::GaveUp>(std::get<frame_mode::CpuBoot>(mode).start));
  // Giving up is final, as no retry time is kept: even an hour later neither function asks for a
  // start.
  EXPECT_FALSE(gpu_retry_due(mode, kStart + 1h, false, true));
  EXPECT_FALSE(watchdog_turn(mode, kStart + 1h, true).retry);
  EXPECT_EQ(handover_failure_line(2, "no GPU adapter: none"),
            "tarn: the window stays on the CPU renderer for now (try 2 of 3): no GPU adapter: "
            "none\n");
}

// Each row after the first changes one thing that rules a start out: the CPU-only setting, an
// unfinished first frame, or a mode other than an idle CpuBoot.
TEST(HandOverState, AStartIsDueOnlyForAnIdleCpuFirstWindow) {
  struct Case {
    const char* name;
    FrameMode mode;
    bool cpu_only;
    bool finished;
    bool want;
  };
  for (const Case& c : {
           Case{"idle", frame_mode::CpuBoot{}, false, true, true},
           Case{"TARN_CPU_FIRST=only", frame_mode::CpuBoot{}, true, true, false},
           Case{"first frame not finished", frame_mode::CpuBoot{}, false, false, false},
           Case{"a start runs", running_since(kStart), false, true, false},
           Case{"handing over", handing_over_since(kStart), false, true, false},
           Case{"composed", frame_mode::Composed{}, false, true, false},
           Case{"GPU-first", frame_mode::Gpu{}, false, true, false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gpu_retry_due(c.mode, kStart, c.cpu_only, c.finished), c.want);
  }
  EXPECT_FALSE(gpu_presents(frame_mode::CpuBoot{}));
  // During the hand-over the GPU does not count as presenting yet. That begins with Composed.
  EXPECT_FALSE(gpu_presents(handing_over_since(kStart)));
  EXPECT_TRUE(gpu_presents(frame_mode::Composed{}));
  EXPECT_TRUE(gpu_presents(frame_mode::Retired{}));
  EXPECT_TRUE(gpu_presents(frame_mode::Gpu{}));
  FrameMode composed = frame_mode::Composed{};
  retire_composition(composed);
  EXPECT_TRUE(std::holds_alternative<frame_mode::Retired>(composed));
  FrameMode gpu_first = frame_mode::Gpu{};
  // Only Composed turns into Retired. A window that began on the GPU has no composition to retire
  // and keeps its mode.
  retire_composition(gpu_first);
  EXPECT_TRUE(std::holds_alternative<frame_mode::Gpu>(gpu_first)) << "only a composed window";
}

TEST(HandOverState, AFrameNeverSubmittedIsNudgedEvery100MsAndFailsAtFiveSeconds) {
  FrameMode mode = handing_over_since(kStart);
  std::vector<int> nudged_at_ms;
  std::optional<std::string> failure;
  int failed_at_ms = -1;
  // Steps of 25 ms land exactly on every 100 ms nudge and on the 5 s limit. The loop stops at the
  // first failure, and the 6000 ms bound ends it if none comes.
  for (int ms = 0; ms <= 6000 && !failure; ms += 25) {
    const WatchdogStep step = watchdog_turn(mode, kStart + std::chrono::milliseconds(ms), true);
    if (step.nudge) nudged_at_ms.push_back(ms);
    if (step.failure) {
      failure = step.failure;
      failed_at_ms = ms;
      EXPECT_EQ(step.attempt, 2);
    }
  }
  ASSERT_GE(nudged_at_ms.size(), 3u);
  EXPECT_EQ(nudged_at_ms[0], 100);
  EXPECT_EQ(nudged_at_ms[1], 200);
  // At 5000 ms the failure takes the place of the nudge, so the last one is at 4900.
  EXPECT_EQ(nudged_at_ms.back(), 4900);
  EXPECT_EQ(failed_at_ms, 5000);
  EXPECT_EQ(failure, "no frame could be drawn by both renderers in 5 s");
}

TEST(HandOverState, AFrameSubmittedAndNeverDoneFailsFiveSecondsAfterItsSubmission) {
  FrameMode mode = handing_over_since(kStart);
  auto& hand_over = std::get<frame_mode::HandingOver>(mode).hand_over;
  // Submitted 3 s into the phase and never marked done. The limit then counts from the submission,
  // 3 s + 5 s = 8 s, so 7999 ms passes although the phase itself began more than 5 s earlier.
  hand_over.pending = PendingHandOverFrame{std::make_shared<std::atomic<bool>>(false), kStart + 3s};
  EXPECT_FALSE(watchdog_turn(mode, kStart + 7999ms, true).failure) << "the phase start is past";
  EXPECT_FALSE(watchdog_turn(mode, kStart + 7999ms, true).nudge) << "a submitted frame is awaited";
  EXPECT_EQ(watchdog_turn(mode, kStart + 8s, true).failure,
            "the GPU didn't finish the hand-over frame in 5 s");
}

// The loop sleeps until the watchdog's next limit or nudge, and while a
// submitted hand-over frame is awaited with no input queued, the runtime's
// due deadlines do not wake it: no frame runs until that frame is done,
// and its end wakes the loop.
TEST(HandOverState, TheLoopWakesForTheWatchdogAndSleepsThroughAnAwaitedFrame) {
  struct Case {
    const char* name;
    FrameMode mode;
    bool input_queued;
    std::optional<Instant> at;
    bool frame_awaited;
  };
  // Two seconds after kStart, so the cases below include limits both behind and ahead of this
  // moment.
  const Instant now = kStart + 2s;
  const auto pending = [] {
    FrameMode mode = handing_over_since(kStart);
    // Submitted at 1 s, so its 5 s limit falls at 6 s. Queued input leaves that wake time alone
    // and only clears frame_awaited.
    std::get<frame_mode::HandingOver>(mode).hand_over.pending =
        PendingHandOverFrame{std::make_shared<std::atomic<bool>>(false), kStart + 1s};
    return mode;
  };
  FrameMode nudged = handing_over_since(kStart);
  // The next nudge counts from the last one, 1900 ms + 100 ms, which is exactly now.
  std::get<frame_mode::HandingOver>(nudged).hand_over.nudged_at = kStart + 1900ms;
  FrameMode ready = running_since(kStart, true);
  // A deferred adoption wakes the loop one second after first_ready: 1500 ms + 1 s = 2500 ms.
  running_of(ready).first_ready = kStart + 1500ms;
  FrameMode raised = running_since(kStart);
  running_of(raised).raised = true;
  // Started 30 s before kStart, so its 20 s mark has already passed and there is nothing left to
  // wake for.
  FrameMode slow = running_since(kStart - 30s);
  running_of(slow).raised = true;
  std::vector<Case> cases;
  cases.push_back({"a pending frame", pending(), false, kStart + 6s, true});
  cases.push_back({"a pending frame with input queued", pending(), true, kStart + 6s, false});
  // Without an earlier nudge the first is due 100 ms after the phase start. That is behind now and
  // is still returned, so the loop would wake at once; the start not yet raised does the same with
  // 500 ms.
  cases.push_back({"no frame yet: the next nudge", handing_over_since(kStart), false,
                   kStart + 100ms, false});
  cases.push_back({"the nudge after the last", std::move(nudged), false, kStart + 2s, false});
  cases.push_back({"a start not raised yet", running_since(kStart), false, kStart + 500ms, false});
  cases.push_back({"a raised start is slow at 20 s", std::move(raised), false, kStart + 20s, false});
  cases.push_back({"a slow start wakes nothing more", std::move(slow), false, std::nullopt, false});
  cases.push_back({"a deferred adoption", std::move(ready), false, kStart + 2500ms, false});
  cases.push_back({"a retry to come", frame_mode::CpuBoot{gpu_start::Idle{kStart + 30s, 1}}, false,
                   kStart + 30s, false});
  // A retry time that has passed gives no wake, unlike an overdue nudge.
  cases.push_back(
      {"a retry past", frame_mode::CpuBoot{gpu_start::Idle{kStart, 1}}, false, std::nullopt, false});
  cases.push_back({"on the GPU", frame_mode::Composed{}, false, std::nullopt, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RendererWake wake = renderer_wake(c.mode, c.input_queued, now);
    EXPECT_EQ(wake.at, c.at);
    EXPECT_EQ(wake.frame_awaited, c.frame_awaited);
  }
}

TEST(HandOverState, ASlowStartIsRaisedOnceAtHalfASecondAndMarkedSlowAtTwentySeconds) {
  FrameMode mode = running_since(kStart);
  EXPECT_FALSE(watchdog_turn(mode, kStart + 499ms, true).raise);
  // This turn also sets raised in the mode, which is why the turn at 600 ms does not ask again.
  EXPECT_TRUE(watchdog_turn(mode, kStart + 500ms, true).raise);
  EXPECT_FALSE(watchdog_turn(mode, kStart + 600ms, true).raise) << "once";
  EXPECT_TRUE(running_of(mode).raised);
  EXPECT_FALSE(watchdog_turn(mode, kStart + 19s, true).slow);
  EXPECT_TRUE(watchdog_turn(mode, kStart + 20s, true).slow);
  FrameMode normal = running_since(kStart);
  // With raised already set, the watchdog has no reason to ask, even past half a second.
  running_of(normal).raised = true;
  EXPECT_FALSE(watchdog_turn(normal, kStart + 1s, true).raise) << "a start at normal priority";
}

TEST(HandOverState, QueuedInputPausesTheHandOverOnceAndItsEndResumesIt) {
  HandOver hand_over;
  hand_over.phase_start = kStart;
  hand_over.pending = PendingHandOverFrame{std::make_shared<std::atomic<bool>>(false), kStart};
  hand_over.readback = HandOverReadback{};
  bool newly = false;
  // A frame is pending and not done and no input is queued, so the gate waits and leaves the state
  // alone.
  EXPECT_EQ(hand_over_gate(hand_over, false, kStart, newly), HandOverGate::Wait);
  EXPECT_FALSE(newly);
  EXPECT_EQ(hand_over_gate(hand_over, true, kStart + 1s, newly), HandOverGate::Paused);
  EXPECT_TRUE(newly);
  // Pausing drops both the pending frame and the readback and restarts the phase clock at the
  // moment of the pause.
  EXPECT_FALSE(hand_over.pending);
  EXPECT_FALSE(hand_over.readback);
  EXPECT_EQ(hand_over.phase_start, kStart + 1s);
  // A second call while paused must clear newly, so that the caller sees the start of a pause only
  // once.
  EXPECT_EQ(hand_over_gate(hand_over, true, kStart + 2s, newly), HandOverGate::Paused);
  EXPECT_FALSE(newly) << "paused once";
  // The two flags are queued input and UI motion. Either one keeps this hand-over paused, and only
  // the call with both false resumes it.
  resume_hand_over(hand_over, true, false, kStart + 3s);
  EXPECT_TRUE(hand_over.paused) << "input still queued";
  resume_hand_over(hand_over, false, true, kStart + 3s);
  EXPECT_TRUE(hand_over.paused) << "the UI still moves";
  resume_hand_over(hand_over, false, false, kStart + 4s);
  EXPECT_FALSE(hand_over.paused);
  // The phase restarts on resuming, so the time spent paused does not count towards the watchdog's
  // 5 s limit.
  EXPECT_EQ(hand_over.phase_start, kStart + 4s);
  EXPECT_EQ(hand_over_gate(hand_over, false, kStart + 4s, newly), HandOverGate::Run)
      << "no frame pending: the next hand-over frame is drawn";
}

// A hand-over a video asked for resumes once the input is taken, though
// the UI moves: the motion is the playing video, which the CPU's frames
// show without its pictures.
TEST(HandOverState, AHandOverForAVideoResumesWhileTheVideoPlays) {
  struct Case {
    const char* what;
    bool for_video;
    bool input_queued;
    bool in_motion;
    bool resumed;
  };
  const Case cases[] = {
      {"for a video, playing", true, false, true, true},
      {"for a video, input queued", true, true, true, false},
      {"for a video, at rest", true, false, false, true},
      {"not for a video, moving", false, false, true, false},
  };
  for (const Case& c : cases) {
    HandOver hand_over;
    hand_over.phase_start = kStart;
    hand_over.for_video = c.for_video;
    bool newly = false;
    // Queued input pauses a hand-over for a video like any other. The video matters only when
    // resuming, where motion is then ignored but queued input is not.
    ASSERT_EQ(hand_over_gate(hand_over, true, kStart + 1s, newly), HandOverGate::Paused);
    resume_hand_over(hand_over, c.input_queued, c.in_motion, kStart + 2s);
    EXPECT_EQ(!hand_over.paused, c.resumed) << c.what;
    // phase_start tells the two outcomes apart: the pause set it to 1 s, and only a resume moves
    // it on to 2 s.
    EXPECT_EQ(hand_over.phase_start, c.resumed ? kStart + 2s : kStart + 1s) << c.what;
  }
}

// A window wsys cannot present to gives its start up at once, and a second
// start does nothing more.
TEST(HandOverState, AHeadlessWindowIsMarkedImpossible) {
  int state = 0;
  std::unique_ptr<Runtime> rt = test::make_runtime();
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  HeadlessHost headless{*rt, hooks};
  AppHost& host = headless.host();
  ASSERT_NE(host.frame_mode(), nullptr);
  host.start_gpu(headless.loop(), true);
  host.start_gpu(headless.loop(), true);
  // get_if gives null if the window has left CpuBoot, so the assertion below guards the read of
  // start.
  const auto* boot = std::get_if<frame_mode::CpuBoot>(host.frame_mode());
  ASSERT_NE(boot, nullptr);
  EXPECT_TRUE(std::holds_alternative<gpu_start::GaveUp>(boot->start));
}

}  // namespace
}  // namespace tarn
