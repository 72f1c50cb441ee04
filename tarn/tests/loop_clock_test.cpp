// Element clocks seen through whole frames: a loop runs at its element's
// rate, and keeps its place on its curve when that rate changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

El spinner_at(float rate) {
  El spinner = El{}.key("spinner")
                   .width(Dimension::points(20))
                   .height(Dimension::points(20))
                   .loop(LoopSpec{Spin{}, 4.0, 0.0});
  spinner.semantics_mut().aux_scale = rate;
  return El{}
      .key("root")
      .width(Dimension::points(400))
      .height(Dimension::points(600))
      .child(std::move(spinner));
}

// Where the spinner's loop stands on its cycle, 0 to 1, and the scene's own
// clock then.
struct Reading {
  double phase = 0;
  double scene_time = 0;
};

Reading read_spinner(const test::ViewWindow& app) {
  const std::uint64_t id = app.node("spinner")->node_id;
  const MotionStore& store = app.rt->motion.scene.store();
  const LoopState* loop = app.rt->paint.loops.find(id);
  EXPECT_NE(loop, nullptr);
  return {loop ? loop->phase_at(store.owner_time(id)) : 0.0, store.time()};
}

void run_frames(test::ViewWindow& app, int count) {
  for (int i = 0; i < count; ++i)
    app.frame();
}

// A four-second cycle: a turn's part a second of the scene's clock.
constexpr double kPerSecond = 1.0 / 4.0;

TEST(LoopClock, ALoopKeepsItsPlaceOnItsCurveWhenItsElementsRateChanges) {
  test::ViewWindow app;
  float rate = 0.5f;
  app.view = [&rate] { return spinner_at(rate); };
  app.rt->commit.dirty = 1;
  app.frame();
  const Reading start = read_spinner(app);
  run_frames(app, 60);
  const Reading slow = read_spinner(app);
  ASSERT_GT(slow.scene_time - start.scene_time, 0.1);
  EXPECT_NEAR(slow.phase - start.phase, 0.5 * (slow.scene_time - start.scene_time) * kPerSecond,
              1e-6)
      << "the loop runs at half the scene's rate";

  rate = 1.0f;
  app.rt->commit.dirty = 1;
  app.frame();
  const Reading changed = read_spinner(app);
  EXPECT_NEAR(changed.phase, slow.phase, (changed.scene_time - slow.scene_time) * kPerSecond + 1e-6)
      << "the change of clock moves the loop no further than the frame's time";

  run_frames(app, 60);
  const Reading fast = read_spinner(app);
  EXPECT_NEAR(fast.phase - changed.phase, (fast.scene_time - changed.scene_time) * kPerSecond, 1e-6)
      << "and it runs at the new rate";
}

}  // namespace
}  // namespace tarn
