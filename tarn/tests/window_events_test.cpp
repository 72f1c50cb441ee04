#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/runtime/platform/window_requests.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/rescaled_size.h"
#include "tarn/window/host_event.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// A 200 × 100 point window on the headless back end at `scale`.
struct ScriptedWindow {
  explicit ScriptedWindow(double scale) {
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, scale, true, 0}});
    loop.set_scale(scale);
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(200, 100, 1);
    hooks = made.get();
    WindowSpec spec;
    spec.title = "events";
    spec.size = {200.0f, 100.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  [[nodiscard]] const wsys::HeadlessWindow& window() const {
    return *loop.window(*host->window_id());
  }
  void send(wsys::WindowEvent event) {
    host->window_event(loop, *host->window_id(), std::move(event));
  }

  struct App {
  } app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

wsys::KeyEvent key_a(bool repeat) {
  wsys::KeyEvent key;
  key.logical = {wsys::LogicalKey::Kind::Character, "a"};
  key.physical = 19;
  key.repeat = repeat;
  return key;
}

// The key presses the runtime queued, with their repeat flags.
std::vector<bool> queued_repeats(const Runtime& rt) {
  std::vector<bool> repeats;
  for (const QueuedInput& q : rt.input.input_queue)
    if (const auto* state = std::get_if<input::KeyboardState>(&q.event); state && state->key)
      repeats.push_back(state->key->repeat);
  return repeats;
}

struct EventCase {
  const char* name;
  double scale;
  std::vector<wsys::WindowEvent> events;
  std::function<void(const ScriptedWindow&)> check;
  // The scale the window system answers from the first event on.
  std::optional<double> system_scale = std::nullopt;
};

// Each scripted event reaches the runtime as the call it stands for, in
// logical units.
TEST(WindowEvents, ScriptedEventsReachTheRuntimeInLogicalUnits) {
  const std::vector<EventCase> cases = {
      {"a move at scale 1",
       1.0,
       {we::CursorMoved{150.0, 75.0}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().pointer.state.position, (Point{150.0f, 75.0f}));
       }},
      {"a move at scale 1.5",
       1.5,
       {we::CursorMoved{150.0, 75.0}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().pointer.state.position, (Point{100.0f, 50.0f}));
       }},
      {"a touch at 1.5",
       1.5,
       {we::Touch{wsys::TouchPhase::Started, 150.0, 75.0, 0.5, 9}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().pointer.state.position, (Point{100.0f, 50.0f}));
         EXPECT_EQ(w.runtime().pointer.touch_track.contact, 9u);
         EXPECT_EQ(w.runtime().pointer.touch_track.state, TouchTrack::State::Pressed);
       }},
      {"a cancelled touch ends the one followed",
       1.0,
       {we::Touch{wsys::TouchPhase::Started, 15.0, 15.0, std::nullopt, 9},
        we::Touch{wsys::TouchPhase::Cancelled, 15.0, 15.0, std::nullopt, 9}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().pointer.touch_track.state, TouchTrack::State::Idle);
         EXPECT_FALSE(w.runtime().pointer.state.position);
       }},
      {"mouse moves while a finger is down are dropped",
       1.0,
       {we::Touch{wsys::TouchPhase::Started, 15.0, 15.0, std::nullopt, 9},
        we::CursorMoved{150.0, 75.0}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().pointer.state.position, (Point{15.0f, 15.0f}));
       }},
      {"a primary press reports the modifiers held",
       1.0,
       {we::ModifiersChanged{wsys::kShift | wsys::kControl}, we::CursorMoved{10.0, 10.0},
        we::MouseInput{}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().keyboard.modifiers, (ModifierBytes{1, 1, 0, 1, 0}));
       }},
      {"the pointer leaves",
       1.0,
       {we::CursorMoved{10.0, 10.0}, we::CursorLeft{}},
       [](const ScriptedWindow& w) { EXPECT_FALSE(w.runtime().pointer.state.position); }},
      {"focus lost",
       1.0,
       {we::Focused{false}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().window.activity, WindowActivity::Inactive);
       }},
      {"focus gained",
       1.0,
       {we::Focused{false}, we::Focused{true}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().window.activity, WindowActivity::Active);
       }},
      {"a repeated key keeps its flag",
       1.0,
       {we::KeyboardInput{key_a(false), false}, we::KeyboardInput{key_a(true), false}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(queued_repeats(w.runtime()), (std::vector<bool>{false, true}));
       }},
      {"a key held when the focus came is dropped",
       1.0,
       {we::KeyboardInput{key_a(false), true}},
       [](const ScriptedWindow& w) { EXPECT_TRUE(queued_repeats(w.runtime()).empty()); }},
      {"a minimised window keeps its metrics",
       1.5,
       {we::Resized{{0, 0}}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f);
         EXPECT_EQ(w.runtime().metrics.logical_height, 100.0f);
       }},
      {"a resize at 1.5",
       1.5,
       {we::Resized{{450, 300}}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().metrics.logical_width, 300.0f);
         EXPECT_EQ(w.runtime().metrics.logical_height, 200.0f);
         EXPECT_EQ(w.runtime().metrics.scale_factor, 1.5f);
       }},
      {"a new scale keeps the points",
       1.0,
       {we::ScaleFactorChanged{1.5}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.window().size, (wsys::PhysicalSize{300, 150}));
         EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f);
         EXPECT_EQ(w.runtime().metrics.logical_height, 100.0f);
         EXPECT_EQ(w.runtime().metrics.scale_factor, 1.5f);
       },
       1.5},
      {"a move onto a monitor of another scale",
       1.0,
       {we::Moved{{10, 10}}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f / 1.25f);
         EXPECT_EQ(w.runtime().metrics.scale_factor, 1.25f);
       },
       1.25},
      {"the window system covers the window",
       1.0,
       {we::Occluded{true}},
       [](const ScriptedWindow& w) { EXPECT_EQ(w.host->view_flags(), kOccluded); }},
      {"and uncovers it",
       1.0,
       {we::Occluded{true}, we::Occluded{false}},
       [](const ScriptedWindow& w) { EXPECT_EQ(w.host->view_flags(), 0); }},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWindow w(c.scale);
    ASSERT_TRUE(w.host->window_id());
    if (c.system_scale) w.loop.set_scale(*c.system_scale);
    for (const wsys::WindowEvent& e : c.events)
      w.send(e);
    c.check(w);
  }
}

// The host frame asks the window system whether the window is covered
// and keeps the covered flag in step; pointer activity shows the window
// is seen and holds the question back for 250 ms.
TEST(WindowEvents, TheOcclusionCheckFollowsWhatTheWindowSystemAnswers) {
  using namespace std::chrono_literals;
  ScriptedWindow w(1.0);
  ASSERT_TRUE(w.host->window_id());
  const wsys::WindowId id = *w.host->window_id();
  ASSERT_TRUE(w.window().visible) << "the first frame mapped the window";
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0);

  w.loop.set_covered(id, true);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0) << "an uncovered window is asked again 250 ms later";
  w.loop.advance(250ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), kCoveredByCheck);
  EXPECT_EQ(w.runtime().activation.state, 0) << "the runtime is told it is not seen";

  w.send(we::CursorMoved{10.0, 10.0});
  EXPECT_EQ(w.host->view_flags(), 0) << "the pointer is over it";
  w.loop.advance(200ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0) << "held while the pointer is busy";
  w.loop.advance(100ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), kCoveredByCheck);

  w.loop.set_covered(id, false);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0);
  EXPECT_NE(w.runtime().activation.state, 0);
}

// A minimise a handler asks for while the window is hidden is held until
// the window shows again; a hide drops one asked before it.
TEST(WindowEvents, AMinimiseAskedWhileTheWindowIsOffTheScreenWaitsForIt) {
  ScriptedWindow w(1.0);
  ASSERT_TRUE(w.host->window_id());
  const auto ask = [&w] { w.runtime().window.minimize_request = next_window_request_order(); };
  const auto visibility = [&w](WindowRequest request) {
    w.host->user_event(
        w.loop, HostEvent{HostEventKind::Visibility, 0, VisibilityPayload{request, std::nullopt}});
  };
  ASSERT_TRUE(w.window().visible);
  visibility(WindowRequest::Hide);
  ask();
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(w.window().minimize_requests, 0u);
  EXPECT_TRUE(w.runtime().window.minimize_request) << "held";
  visibility(WindowRequest::Show);
  EXPECT_EQ(w.window().minimize_requests, 1u) << "applied as the window shows again";
  EXPECT_FALSE(w.runtime().window.minimize_request);

  ask();
  visibility(WindowRequest::Hide);
  visibility(WindowRequest::Show);
  (void)w.host->about_to_wait(w.loop);
  EXPECT_EQ(w.window().minimize_requests, 1u) << "a hide drops a minimise asked before it";
}

// The runtime keeps where the window's client area lies on the primary
// monitor, in logical pixels, for the handlers of screen layouts.
TEST(WindowEvents, AMoveTellsTheRuntimeWhereTheWindowIs) {
  ScriptedWindow w(2.0);
  ASSERT_TRUE(w.host->window_id());
  w.loop.set_outer_position(*w.host->window_id(), {80, 40});
  w.send(we::Moved{{80, 40}});
  EXPECT_EQ(w.runtime().metrics.window_position, (Point{40.0f, 20.0f}));
}

TEST(WindowEvents, ARescaledSideRoundsHalvesAwayFromZeroWithinRange) {
  struct Case {
    wsys::PhysicalSize inner;
    float from;
    double to;
    wsys::PhysicalSize want;
  };
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (const Case& c : {
           Case{{200, 100}, 1.0f, 1.5, {300, 150}},
           Case{{301, 99}, 1.0f, 1.5, {452, 149}},  // 451.5 and 148.5 round up
           Case{{300, 150}, 1.5f, 1.0, {200, 100}},
           Case{{kMax, 1}, 1.0f, 2.0, {kMax, 2}},
           Case{{200, 100}, 0.0f, 2.0, {200, 100}},
       }) {
    EXPECT_EQ(rescaled_size(c.inner, c.from, c.to), c.want)
        << c.inner.width << " x " << c.inner.height << " from " << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace tarn
