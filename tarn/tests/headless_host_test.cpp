#include "tarn/window/host/headless_host.h"

#include <gtest/gtest.h>

#include "tarn/runtime/input/arrival.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

TEST(HeadlessHost, TurnsRunTheirPlanInOrder) {
  auto rt = test::make_runtime();
  HeadlessHost host(*rt);
  rt->pending.timers.push_back(std::chrono::seconds(2));
  host.tooltip_delay = 0.25;
  host.run_turn(0, 2);
  EXPECT_TRUE(host.window_created);
  EXPECT_EQ(rt->paint.tooltip_help.default_delay, 0.25) << "the system's double-click time";
  host.run_turn(1, 0x103);
  EXPECT_EQ(host.steps_run, (std::vector<std::uint8_t>{0, 3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(host.uncloaked);
  EXPECT_EQ(host.app_notifications, 1u);
  EXPECT_EQ(rt->timers.deadlines, std::vector<double>{2.0});
}

TEST(HeadlessHost, HiddenWindowPassesOnlyWindowlessKinds) {
  auto rt = test::make_runtime();
  HeadlessHost host(*rt);
  EXPECT_TRUE(host.deliver(input::Press{"x", 0, 0, 0}));
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  EXPECT_TRUE(rt->input.input_queue[0].arrival.has_value());
  EXPECT_FALSE(current_arrival().has_value());
  host.visible = false;
  EXPECT_FALSE(host.deliver(input::Press{"x", 0, 0, 0}));
  EXPECT_TRUE(host.deliver(input::WindowFocus{true}));
  EXPECT_EQ(rt->input.input_queue.size(), 2u);
}

TEST(HeadlessHost, WakesMetricsSyncsAndPresents) {
  auto rt = test::make_runtime();
  HeadlessHost host(*rt);
  rt->wake.slot.target->wake();
  EXPECT_EQ(host.wakes(), 1u);
  host.set_metrics(1000, 700, 2);
  EXPECT_EQ(rt->metrics.scale_factor, 2.0f);
  rt->window.title = "Morvex";
  host.sync_window_state();
  ASSERT_EQ(host.syncs.size(), 1u);
  EXPECT_EQ(host.syncs[0].title, "Morvex");
  EXPECT_EQ(host.syncs[0].width, 1000.0f);
  host.advance(0.016);
  host.present();
  host.request_redraw();
  EXPECT_EQ(host.presents.size(), 1u);
  EXPECT_DOUBLE_EQ(host.presents[0].at, 0.016);
  EXPECT_EQ(host.redraws, 1u);
}

}  // namespace
}  // namespace tarn
