// A video element in a painted frame: its surface is placed among the
// records where the element draws, and paint steps its player every frame
// and wakes or keeps running as the player reports.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <variant>

#include "tarn-media/testing/scripted_player.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

El stage_with_video(const std::shared_ptr<VideoPlayer>& player, std::uint8_t mode) {
  return El{}
      .key("root")
      .background(Color{0.2f, 0.2f, 0.2f, 1})
      .width(Dimension::points(200))
      .height(Dimension::points(100))
      .child(El{}.key("video")
                 .width(Dimension::points(160))
                 .height(Dimension::points(90))
                 .radius(4)
                 .video(player, mode));
}

struct VideoFrame {
  std::unique_ptr<Runtime> rt = test::make_runtime(200, 100);
  std::shared_ptr<testing::ScriptedPlayer> player = std::make_shared<testing::ScriptedPlayer>();
  int state = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  std::uint8_t mode = 1;

  void paint() {
    hooks.on_view = [this] { return stage_with_video(player, mode); };
    rt->commit.dirty = 1;
    rt->frame_step(hooks, 0.016, 0.0, 0.0);
  }
};

TEST(ElementVideo, HoldsThePlayersSurfaceWithItsLayoutAndMode) {
  auto player = std::make_shared<testing::ScriptedPlayer>();
  const El covered = El{}.video(player, 1);
  ASSERT_TRUE(covered.visual && (*covered.visual)->video);
  const ElVideo& video = *(*covered.visual)->video;
  EXPECT_EQ(video.player, player);
  EXPECT_EQ(video.surface, player->surface());
  EXPECT_EQ(video.layout, (std::array<std::uint8_t, 3>{1, 128, 128}));
  EXPECT_EQ(video.mode, 1);
  EXPECT_FALSE((*El{}.video(nullptr, 0).visual)->video) << "no player, no video";
}

TEST(ElementVideo, AFramePlacesTheSurfaceAfterWhatDrawsBeforeItAndStepsThePlayerOnce) {
  VideoFrame frame;
  frame.paint();
  const DisplayList& list = frame.rt->paint.display_list;
  ASSERT_EQ(list.surfaces.size(), 1u);
  const SurfacePlacement& placed = list.surfaces[0];
  EXPECT_EQ(placed.surface, frame.player->surface());
  EXPECT_EQ(placed.rect, (Vec4{0, 0, 160, 90}));
  EXPECT_EQ(placed.radii, (Vec4{4, 4, 4, 4}));
  EXPECT_EQ(placed.fit, (std::array<std::uint8_t, 3>{1, 128, 128}));
  EXPECT_EQ(placed.surface_mode, 1);
  EXPECT_EQ(placed.opacity, 1.0f);
  ASSERT_GE(list.instances.size(), 1u);
  EXPECT_EQ(placed.draw_index, 1u) << "after the stage's fill";
  EXPECT_EQ(frame.rt->window.native_surfaces, 1u);
  ASSERT_EQ(frame.player->steps.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<double>(frame.player->steps[0]))
      << "a virtual clock steps with its seconds";

  frame.paint();
  EXPECT_EQ(frame.player->steps.size(), 2u) << "stepped every frame";
}

// Keep's check pass paints a frame that copied kept subtrees again with
// keep off: the video beside the kept label is drawn by both passes, and
// its player is stepped once a frame all the same, by the frame's own pass.
TEST(ElementVideo, KeepsCheckPassDoesNotStepThePlayerAgain) {
  VideoFrame frame;
  frame.rt->paint.keep_verify = true;
  frame.hooks.on_view = [&frame] {
    return stage_with_video(frame.player, frame.mode)
        .child(El{}.key("label")
                   .width(Dimension::points(20))
                   .height(Dimension::points(10))
                   .background(Color{0.9f, 0.9f, 0.9f, 1}));
  };
  std::uint64_t kept = 0;
  for (int k = 1; k <= 4; ++k) {
    frame.rt->commit.dirty = k == 1 ? 1 : 0;
    frame.rt->frame_step(frame.hooks, 0.016, 0.0, 0.0);
    kept += frame.rt->paint.pass.keep.kept_nodes;
    EXPECT_EQ(frame.player->steps.size(), static_cast<std::size_t>(k)) << "frame " << k;
  }
  EXPECT_GT(kept, 0u) << "the label was copied, so the check pass ran";
}

// On a live clock the player steps at the frame's instant; a picture due
// later wakes the loop then, one wanted at no known time keeps it running.
TEST(ElementVideo, APlayingPlayerWakesTheLoopAtItsNextWakeOrKeepsItRunning) {
  VideoFrame frame;
  const Instant anchor = std::chrono::steady_clock::now();
  frame.rt->motion.clock_anchor = anchor;
  frame.rt->motion.clock_source = [anchor] { return anchor + 2s; };
  frame.player->report.wants_frames = true;
  frame.player->report.next_wake = anchor + 2500ms;
  frame.paint();
  ASSERT_FALSE(frame.player->steps.empty());
  const auto* instant = std::get_if<Instant>(&frame.player->steps.back());
  ASSERT_NE(instant, nullptr);
  EXPECT_NEAR(std::chrono::duration<double>(*instant - anchor).count(), frame.rt->motion.clock,
              1e-6);
  ASSERT_TRUE(frame.rt->paint.earliest_wake);
  EXPECT_NEAR(frame.rt->paint.earliest_wake->clock, 2.5, 1e-6);

  frame.player->report.next_wake.reset();
  frame.paint();
  EXPECT_EQ(frame.rt->paint.loops_need_frames, 1) << "a picture wanted now";

  frame.player->report.wants_frames = false;
  frame.paint();
  EXPECT_EQ(frame.rt->paint.loops_need_frames, 0) << "a paused player lets the loop rest";
}

}  // namespace
}  // namespace tarn
