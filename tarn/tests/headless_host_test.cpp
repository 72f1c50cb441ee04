/*
 * Runs the window host with no real window: a HeadlessHost is built over a Runtime and scripted
 * hooks, and the tests deliver input, run turns, and hide or show the window through direct calls.
 * Results are read from what the host records, such as steps_run, syncs and presents, and from the
 * runtime it drives. Building the host already opens the window on a first frame, so the hooks and
 * the spec have to be ready before that.
 */
#include "tarn/window/host/headless_host.h"

#include <gtest/gtest.h>

#include "tarn/runtime/interaction/arrival.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// A runtime and an application that draws nothing, on the headless host.
struct Hosted {
  // Members are built in the order they are declared. hooks is made from state, and host from rt
  // and hooks, so this order has to stay; destruction runs backwards and ends the host first.
  int state = 0;
  std::unique_ptr<Runtime> rt = test::make_runtime();
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  HeadlessHost host{*rt, hooks};
};

TEST(HeadlessHost, OpensItsWindowAndRunsTurnPlansOnTheHost) {
  Hosted h;
  EXPECT_TRUE(h.host.window_created());
  EXPECT_TRUE(h.host.uncloaked()) << "the first frame maps the window";
  EXPECT_EQ(h.hooks.view_calls, 1) << "the window opened on a built frame";
  // Queued as a duration. The turn turns it into a deadline on the motion clock, which is why the
  // check below subtracts the clock.
  h.rt->pending.timers.push_back(std::chrono::seconds(2));
  h.host.run_turn(0, 2);
  h.host.run_turn(1, 0x103);
  EXPECT_EQ(h.host.steps_run, (std::vector<std::uint8_t>{0, 3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(h.host.app_notifications(), 1u);
  ASSERT_EQ(h.rt->timers.deadlines.size(), 1u);
  EXPECT_DOUBLE_EQ(h.rt->timers.deadlines[0] - h.rt->motion.clock, 2.0)
      << "two seconds from when the turn scheduled it";
  EXPECT_EQ(h.host.host().state(), host::WindowState::Shown);
}

TEST(HeadlessHost, HiddenWindowPassesOnlyWindowlessKinds) {
  Hosted h;
  EXPECT_TRUE(h.host.deliver(input::Press{"x"}));
  ASSERT_EQ(h.rt->input.input_queue.size(), 1u);
  // The arrival is stored with the queued event, while the current arrival is empty again once
  // deliver returns.
  EXPECT_TRUE(h.rt->input.input_queue[0].arrival.has_value());
  EXPECT_FALSE(current_arrival().has_value());
  h.host.hide();
  EXPECT_FALSE(h.host.deliver(input::Press{"x"}));
  EXPECT_TRUE(h.host.deliver(input::WindowFocus{true}));
  // The press refused while hidden added nothing: one press from before plus the focus change
  // makes 2.
  EXPECT_EQ(h.rt->input.input_queue.size(), 2u);
  h.host.show();
  EXPECT_TRUE(h.host.deliver(input::Press{"x"}));
}

TEST(HeadlessHost, WakesMetricsSyncsAndPresents) {
  Hosted h;
  h.rt->wake.slot.target->wake();
  EXPECT_EQ(h.host.wakes(), 1u) << "the runtime's wake reached the host";
  // The size is logical and the last argument is the scale, so the sync further down reports a
  // width of 1000 × 2 = 2000.
  h.host.set_metrics(1000, 700, 2);
  EXPECT_EQ(h.rt->metrics.scale_factor, 2.0f);
  EXPECT_EQ(h.rt->metrics.logical_width, 1000.0f);
  // A window shown again takes the whole frame and the title it missed.
  h.rt->window.title_request = PendingTitle{"Morvex"};
  h.host.hide();
  h.host.show();
  h.host.sync_window_state();
  ASSERT_EQ(h.host.syncs.size(), 1u);
  EXPECT_EQ(h.host.syncs[0].title, "Morvex");
  EXPECT_EQ(h.host.syncs[0].width, 2000.0f);
  EXPECT_EQ(h.host.syncs[0].scale, 2.0f);
  // The present below must carry the advanced time, 0.016 s.
  h.host.advance(0.016);
  h.host.present();
  ASSERT_EQ(h.host.presents.size(), 1u);
  EXPECT_NEAR(h.host.presents[0].at, 0.016, 1e-9);
  // Earlier steps may have asked for redraws already, so the test compares with this count and not
  // with a fixed number.
  const std::uint32_t asked = h.host.redraws();
  h.host.request_redraw();
  EXPECT_EQ(h.host.redraws(), asked + 1);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// A window declared to fit its content opens as tall as the view measures,
// kept within the window's limits, and the runtime takes that size before
// the first frame.
TEST(HeadlessHost, AWindowFittingItsContentOpensAsTallAsItsView) {
  struct Case {
    const char* name;
    float content;
    std::optional<LogicalPair> min_size;
    std::optional<LogicalPair> max_size;
    LogicalPair want;
  };
  // Every row starts from a declared 500 by 800. Only the height follows the content, so the
  // view's own width of 200 never shows: 240.4 becomes 241, a minimum of 600 by 300 lifts both
  // sides, and a maximum of 700 cuts 900 down. In the last row a maximum width of 300 also narrows
  // the declared 500.
  const Case cases[] = {
      {"the content's height, the declared width",
       240.0f,
       std::nullopt,
       std::nullopt,
       {500.0f, 240.0f}},
      {"a fraction rounds up to a whole pixel",
       240.4f,
       std::nullopt,
       std::nullopt,
       {500.0f, 241.0f}},
      {"raised to the declared minimum",
       240.0f,
       LogicalPair{600.0f, 300.0f},
       std::nullopt,
       {600.0f, 300.0f}},
      {"lowered to the declared maximum",
       900.0f,
       std::nullopt,
       LogicalPair{800.0f, 700.0f},
       {500.0f, 700.0f}},
      {"a maximum below the least width lowers it",
       240.0f,
       std::nullopt,
       LogicalPair{300.0f, 700.0f},
       {300.0f, 240.0f}},
  };
  for (const Case& c : cases) {
    int state = 0;
    std::unique_ptr<Runtime> rt = test::make_runtime();
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    // Set before the host is built, because the constructor measures this view to find the opening
    // height. The lambda borrows c, which outlives the host within this turn of the loop.
    hooks.on_view = [&] {
      return El{}.key("content").width(Dimension::points(200)).height(Dimension::points(c.content));
    };
    WindowSpec spec = HeadlessHost::default_spec(*rt);
    spec.size = {500.0f, 800.0f};
    spec.fit_content = true;
    spec.min_size = c.min_size;
    spec.max_size = c.max_size;
    HeadlessHost host(*rt, hooks, std::move(spec));
    const wsys::HeadlessWindow* window = host.loop().window(*host.host().window_id());
    ASSERT_NE(window, nullptr) << c.name;
    EXPECT_EQ(window->size.width, static_cast<std::uint32_t>(c.want.width)) << c.name;
    EXPECT_EQ(window->size.height, static_cast<std::uint32_t>(c.want.height)) << c.name;
    // The runtime has to hold the fitted height too, not the 800 that was declared.
    EXPECT_FLOAT_EQ(rt->metrics.logical_height, c.want.height) << c.name;
  }
}

}  // namespace
}  // namespace tarn
