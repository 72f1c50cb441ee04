/*
 * Checks when a host may skip presenting a frame because nothing it would draw has changed.
 * host_present_allowed reports whether the frame may count as settled and fills or empties an
 * optional signature slot; host_frame_unchanged then compares that slot with the current runtime
 * and surface. The slot is the only state carried between the two calls, so each test records
 * first, alters something and compares after. The runtimes are set up by hand and no frame is run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn/runtime/frame/frame_signature.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

const SurfaceConfig kSurface{SurfaceFormat{23, {0, 0}}, 800, 600};

// Two equal boxes give the signature an instance list that a case can alter in one element or
// shorten by one.
std::unique_ptr<Runtime> settled_runtime() {
  auto rt = test::make_runtime();
  rt->frame_state.settle_state = SettleState::Settled;
  Instance box;
  box.rect = Vec4{1, 2, 30, 40};
  box.fill = Vec4{1, 0, 0, 1};
  rt->paint.display_list.instances = {box, box};
  return rt;
}

// Members initialise in declaration order, and settled must stay last: its initialiser reads rt
// and writes slot, so both have to exist by then.
struct Presented {
  std::unique_ptr<Runtime> rt = settled_runtime();
  std::optional<FrameSignature> slot;
  bool settled = host_present_allowed(slot, *rt, kSurface, false, std::nullopt, true, false);
};

TEST(FrameSignature, SettledFrameIsRecordedAndAnUnchangedOneSkipped) {
  Presented p;
  ASSERT_TRUE(p.settled);
  ASSERT_TRUE(p.slot.has_value());
  EXPECT_EQ(p.slot->instances.size(), 2u);
  EXPECT_EQ(p.slot->clear_color, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_TRUE(host_frame_unchanged(p.slot, *p.rt, kSurface, false, std::nullopt));
}

TEST(FrameSignature, WhatPreventsTheSkip) {
  struct Case {
    const char* name;
    // A change may touch the runtime, the surface or the recorded signature itself, so either side
    // of the comparison can be made to differ.
    std::function<void(Runtime&, SurfaceConfig&, std::optional<FrameSignature>&)> change;
  };
  const Case cases[] = {
      {"a queued input event",
       [](Runtime& rt, SurfaceConfig&, auto&) {
         queue_input_event(rt.input.input_queue, input::WindowFocus{});
       }},
      {"the effective scale alone",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.metrics.scale_factor = 2; }},
      {"another width", [](Runtime&, SurfaceConfig& s, auto&) { s.width = 801; }},
      {"another format", [](Runtime&, SurfaceConfig& s, auto&) { s.format.tag = 24; }},
      {"a native surface",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.window.native_surfaces = 1; }},
      {"a backdrop region",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.paint.backdrop_regions = 1; }},
      {"sRGB encoding",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.paint.srgb_colors = SrgbColors::On; }},
      {"clear to transparent",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.paint.clear_transparent = 1; }},
      {"a changed instance", [](Runtime& rt, SurfaceConfig&,
                                auto&) { rt.paint.display_list.instances[1].fill.w = 0.5f; }},
      {"one instance fewer",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.paint.display_list.instances.pop_back(); }},
      {"a clear colour that is not a number",
       [](Runtime&, SurfaceConfig&, std::optional<FrameSignature>& slot) {
         // NaN equals no number, so the stored colour cannot match the current one.
         slot->clear_color[3] = std::nanf("");
       }},
      {"not settled", [](Runtime& rt, SurfaceConfig&,
                         auto&) { rt.frame_state.settle_state = SettleState::Moving; }},
      {"an always-live value",
       [](Runtime& rt, SurfaceConfig&, auto&) { rt.wake.live_kind = LiveKind::Always; }},
  };
  for (const Case& c : cases) {
    // A fresh recording for each case keeps changes from adding up, so a refusal comes from that
    // one change.
    Presented p;
    SurfaceConfig surface = kSurface;
    c.change(*p.rt, surface, p.slot);
    EXPECT_FALSE(host_frame_unchanged(p.slot, *p.rt, surface, false, std::nullopt)) << c.name;
  }
  // Nothing has changed here except the fourth argument, which alone must refuse the skip.
  Presented busy;
  EXPECT_FALSE(host_frame_unchanged(busy.slot, *busy.rt, kSurface, true, std::nullopt));
}

TEST(FrameSignature, PayloadCountsOnlyForTheParameterisedFormat) {
  for (const std::uint32_t tag : {23u, kParameterisedFormat}) {
    SurfaceConfig surface{SurfaceFormat{tag, {1, 2}}, 800, 600};
    auto rt = settled_runtime();
    std::optional<FrameSignature> slot;
    // Called only to fill the slot; the payload changes afterwards.
    host_present_allowed(slot, *rt, surface, false, std::nullopt, true, false);
    surface.format.payload = {1, 3};
    // The payload goes from {1, 2} to {1, 3}: tag 23 must still compare as unchanged, tag 76 must
    // not.
    EXPECT_EQ(host_frame_unchanged(slot, *rt, surface, false, std::nullopt), tag != 76) << tag;
  }
}

// settle_state stays Settled throughout, so the pending work alone causes the refusal. The slot
// was filled beforehand, which shows that a refusal also discards an older signature.
TEST(FrameSignature, PendingWorkUnsettlesAndEmptiesTheSlot) {
  const std::function<void(Runtime&)> changes[] = {
      [](Runtime& rt) { rt.commit.dirty = 1; },
      [](Runtime& rt) { rt.commit.relayout = 1; },
      [](Runtime& rt) { rt.pending.reveal_requests.emplace_back(); },
      [](Runtime& rt) { queue_input_event(rt.input.input_queue, input::WindowFocus{}); },
  };
  for (const auto& change : changes) {
    Presented p;
    change(*p.rt);
    EXPECT_FALSE(host_present_allowed(p.slot, *p.rt, kSurface, false, std::nullopt, true, false));
    EXPECT_FALSE(p.slot.has_value());
  }
}

TEST(FrameSignature, UnskippableKeepsAnEmptySignatureAndNeverSkips) {
  auto rt = settled_runtime();
  std::optional<FrameSignature> slot;
  EXPECT_TRUE(host_present_allowed(slot, *rt, kSurface, false, std::nullopt, true, true));
  ASSERT_TRUE(slot.has_value());
  // The runtime holds two instances, so an empty list tells this signature from a real recording.
  EXPECT_TRUE(slot->instances.empty());
  EXPECT_FALSE(host_frame_unchanged(slot, *rt, kSurface, false, std::nullopt));

  // The slot still holds the signature from the first call, so this also shows that the frame can
  // be allowed while the slot is cleared.
  EXPECT_TRUE(host_present_allowed(slot, *rt, kSurface, false, std::nullopt, false, false));
  EXPECT_FALSE(slot.has_value());
}

TEST(FrameSignature, DeadlinesCountOnlyWithAnInstant) {
  const Instant origin = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  struct Case {
    std::optional<Instant> instant;
    std::optional<double> settle_deadline;
    bool settled;
  };
  // Deadlines are seconds after the anchor and are due on equality: 499 ms is before 0.5, 500 ms
  // is not. Without an instant no deadline is looked at, and a negative settle deadline does not
  // count as passed.
  const Case cases[] = {
      {std::nullopt, 0.5, true},
      {origin + std::chrono::milliseconds(499), 0.5, true},
      {origin + std::chrono::milliseconds(500), 0.5, false},
      {origin + std::chrono::milliseconds(900), std::nullopt, false},  // the timer at 0.8
      {origin + std::chrono::milliseconds(700), std::nullopt, true},
      {origin + std::chrono::milliseconds(700), -1.0, true},
  };
  for (const Case& c : cases) {
    auto rt = settled_runtime();
    rt->motion.clock_anchor = origin;
    // This timer is present in every case, so at 700 ms it is still ahead and at 900 ms it
    // unsettles the frame without a settle deadline.
    rt->timers.deadlines = {0.8};
    rt->frame_state.settle_deadline = c.settle_deadline;
    std::optional<FrameSignature> slot;
    EXPECT_EQ(host_present_allowed(slot, *rt, kSurface, false, c.instant, true, false), c.settled);
    EXPECT_EQ(slot.has_value(), c.settled);
  }
}

}  // namespace
}  // namespace tarn
