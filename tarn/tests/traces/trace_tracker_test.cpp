/*
 * Drives the state machine that follows one interaction from frame start through handled events to
 * presentation, then reports it and adds it to the rollups. Most tests feed events with made-up
 * instants, so durations are exact. The last one uses the real clock and the phase timing flag,
 * which lives outside the tracker. A finished interaction leaves the tracker through a report or a
 * take, or when the next frame starts.
 */
#include "tarn/runtime/tooling/interaction/tracker.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace std::chrono_literals;

struct TrackerFixture {
  InteractionTracker tracker;
  TraceInstant t0 = std::chrono::steady_clock::now();

  // Builds a handled event whose weight also picks the action: 1 is a hover, anything else a
  // press. The names are interned in the tracker's own table. A missing arrival stands for an
  // event whose input time is unknown.
  TraceHandled handled(std::string_view control, std::uint8_t weight, TraceInstant at,
                       std::optional<TraceInstant> arrival, std::chrono::nanoseconds took = 1ms) {
    return {arrival,
            at,
            took,
            intern_trace_name(tracker.names, "root"),
            intern_trace_name(tracker.names, control),
            weight == 1 ? "on_hover" : "on_press",
            weight};
  }
  void frame_end(TraceInstant at, std::optional<double> cpu = std::nullopt) {
    finish_interaction_frame(tracker, TraceFrameEndOpen{cpu, {}, at, 0});
  }
};

TEST(TraceTracker, TheTransitionTableMovesBetweenTheFourSlots) {
  TrackerFixture f;
  const auto slot = [&] { return f.tracker.slot.index(); };
  // These are positions in the slot's variant, so they must follow the order of its alternatives.
  constexpr std::size_t kIdle = 0, kFrameOpen = 1, kOpen = 2, kDone = 3;
  EXPECT_EQ(finish_interaction_frame(f.tracker, TraceTake{}).step, TrackerStep::Nothing);
  // A commit outside a frame is ignored and must not open anything.
  finish_interaction_frame(f.tracker, TraceCommit{0x1});
  EXPECT_EQ(slot(), kIdle);
  finish_interaction_frame(f.tracker, TraceFrameStart{std::nullopt, f.t0, true});
  EXPECT_EQ(slot(), kFrameOpen);
  finish_interaction_frame(f.tracker, TraceCommit{0x1});
  // No event was handled in this frame, so it ends back at idle and its commit is forgotten.
  finish_interaction_frame(f.tracker, TraceFrameEndPlain{});
  EXPECT_EQ(slot(), kIdle);
  finish_interaction_frame(f.tracker, TraceFrameStart{std::nullopt, f.t0, true});
  finish_interaction_frame(f.tracker, TraceCommit{0x1});
  EXPECT_EQ(finish_interaction_frame(f.tracker, f.handled("b", 3, f.t0 + 1ms, std::nullopt)).step,
            TrackerStep::Opened);
  EXPECT_EQ(slot(), kOpen);
  finish_interaction_frame(f.tracker, TraceCommit{0x2});
  // A plain frame end doesn't close an open interaction; that takes the event sent further down.
  finish_interaction_frame(f.tracker, TraceFrameEndPlain{});
  EXPECT_EQ(slot(), kOpen);
  // This reference points into the slot and is valid only until the slot changes state, so its
  // last use comes before the finishing event.
  const auto& open = std::get<TraceOpen>(f.tracker.slot);
  // The reason seen before the event is kept: 0x1 | 0x2 = 0x3. The update also counts from the
  // frame's start, not from the handler 1 ms later.
  EXPECT_EQ(open.commit_reasons, 0x3);
  EXPECT_EQ(open.commits, 1u);
  EXPECT_EQ(open.update_start, f.t0);
  EXPECT_EQ(finish_interaction_frame(f.tracker, TraceFrameEndOpen{}).step, TrackerStep::Finished);
  EXPECT_EQ(slot(), kDone);
  // Taking hands over the finished interaction and empties the slot.
  const TrackerOutcome taken = finish_interaction_frame(f.tracker, TraceTake{});
  EXPECT_EQ(taken.step, TrackerStep::Taken);
  ASSERT_TRUE(taken.taken);
  EXPECT_EQ(slot(), kIdle);
}

TEST(TraceTracker, HeavierEventsNameTheMergedInteraction) {
  struct Case {
    std::uint8_t first_weight, second_weight;
    std::string_view want;
  };
  // A later event takes over the name only if it is strictly heavier; on a tie the first one
  // stays.
  const Case cases[] = {{1, 3, "second"}, {3, 1, "first"}, {3, 3, "first"}};
  for (const Case& c : cases) {
    TrackerFixture f;
    finish_interaction_frame(f.tracker, TraceFrameStart{std::nullopt, f.t0, false});
    finish_interaction_frame(f.tracker, f.handled("first", c.first_weight, f.t0 + 2ms, f.t0, 1ms));
    finish_interaction_frame(f.tracker,
                             f.handled("second", c.second_weight, f.t0 + 4ms, f.t0 + 3ms, 2ms));
    const auto& open = std::get<TraceOpen>(f.tracker.slot);
    EXPECT_EQ(*open.control.name, c.want);
    // Whichever event gives the name, the earliest arrival is kept and the handler times add up: 1
    // ms + 2 ms = 3 ms.
    EXPECT_EQ(open.input_arrival, f.t0);
    EXPECT_DOUBLE_EQ(open.handler_ms, 3.0);
  }
}

TEST(TraceTracker, TheCauseSaysWhereTheTimeWent) {
  struct Case {
    std::chrono::milliseconds queued, work;
    std::optional<double> cpu_ms;
    bool slow;
    TraceCause cause;
  };
  // The slow limit is 16 ms. In the first row 30 of 32 ms went by before the update, so the input
  // was queued. With 40 ms of work, 5 ms of CPU time means blocked and 30 ms means busy; with no
  // CPU reading, busy is assumed. The last row totals 3 ms and isn't slow.
  const Case cases[] = {
      {30ms, 2ms, std::nullopt, true, TraceCause::Queued},
      {0ms, 40ms, 5.0, true, TraceCause::Blocked},
      {0ms, 40ms, 30.0, true, TraceCause::Cpu},
      {0ms, 40ms, std::nullopt, true, TraceCause::Cpu},
      {1ms, 2ms, std::nullopt, false, TraceCause::Queued},
  };
  for (const Case& c : cases) {
    TrackerFixture f;
    const TraceInstant update = f.t0 + c.queued;
    finish_interaction_frame(f.tracker, TraceFrameStart{0.0, update, true});
    finish_interaction_frame(f.tracker, f.handled("b", 3, update, f.t0));
    f.frame_end(update + c.work, c.cpu_ms);
    const auto finished = frame_timing_report(f.tracker, update + c.work, std::nullopt, 16.0);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->exported, c.slow);
    if (c.slow) {
      EXPECT_EQ(finished->record.cause, c.cause);
    }
    // Fast interactions are not exported but still enter the rollups, where only the slow count
    // tells them apart.
    EXPECT_EQ(f.tracker.rollups.table.begin()->second.slow, c.slow ? 1u : 0u);
    // The rollup window starts at the input's arrival, which in the first row is 30 ms before the
    // update.
    EXPECT_EQ(f.tracker.rollups.start, f.t0);
  }
}

TEST(TraceTracker, TenSlowInteractionsASecondAreExportedAndAllAreCounted) {
  TrackerFixture f;
  int exported = 0;
  // Runs one whole interaction that lasts 25 ms from update to presentation, over the 16 ms limit,
  // and tells whether it was exported.
  const auto finish_one = [&](TraceInstant at) {
    finish_interaction_frame(f.tracker, TraceFrameStart{std::nullopt, at, false});
    finish_interaction_frame(f.tracker, f.handled("b", 3, at, std::nullopt));
    f.frame_end(at + 20ms);
    return frame_timing_report(f.tracker, at + 20ms, at + 25ms, 16.0)->exported;
  };
  for (int i = 0; i < 11; ++i)
    exported += finish_one(f.t0 + i * 50ms) ? 1 : 0;
  // The eleven start 50 ms apart, so they span half a second and the last one exceeds the limit of
  // ten. It is missing from the exports but not from the rollup count.
  EXPECT_EQ(exported, 10);
  EXPECT_EQ(f.tracker.rollups.table.begin()->second.count, 11u);
  // More than a second after the first export, there is room again.
  EXPECT_TRUE(finish_one(f.t0 + 1100ms));
  f.tracker.rollups = {};
}

TEST(TraceTracker, TheNextFrameFinishesAnInteractionNoPresentationReported) {
  TrackerFixture f;
  trace_frame_start(f.tracker, false);
  trace_handled(f.tracker, f.handled("b", 3, std::chrono::steady_clock::now(), std::nullopt));
  // Handling an event turns phase timing on, so the paint time added next is recorded; the frame's
  // end turns it off again.
  EXPECT_TRUE(phase_timing_flag());
  add_phase_time(TracePhase::Paint, 2.5);
  trace_frame_end(f.tracker, 4);
  EXPECT_FALSE(phase_timing_flag());
  // No timing report arrived for the first frame, so starting the second one must hand its
  // interaction over, or it would be lost.
  const auto finished = trace_frame_start(f.tracker, false);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->record.phase_ms[static_cast<std::size_t>(TracePhase::Paint)], 2.5);
  EXPECT_EQ(finished->record.shaped, 4u);
  // With no presentation known, both present times fall back to the start of encoding, which makes
  // those stretches zero long.
  EXPECT_EQ(finished->record.present_start, finished->record.encode_start);
  EXPECT_EQ(finished->record.presented, finished->record.encode_start);
  f.tracker.rollups = {};
}

}  // namespace
}  // namespace tarn
