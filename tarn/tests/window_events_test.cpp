/*
 * Drives a window host on the headless back end with scripted window system events and reads back
 * what arrived in the runtime. ScriptedWindow opens the window and passes events to the host,
 * which converts them to logical units and updates the runtime's state or input queue; small
 * helpers pull keys, wheel steps and gestures out of that queue. Time moves only when a test
 * advances the loop, so delays such as the occlusion check are exact. Further tests cover requests
 * going the other way, from application to window, and the pure size helpers settle_resize and
 * rescaled_size.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/window_link/contrast_palette.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/rescaled_size.h"
#include "tarn/window/host/resize_expectation.h"
#include "tarn/window/host_event.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// An empty appearance_override leaves the choice to the desktop, and an empty desktop_dark means
// that the desktop has not said.
struct WindowOptions {
  LogicalPair size{200.0f, 100.0f};
  std::optional<Appearance> appearance_override;
  // The desktop's theme when the window opens.
  std::optional<bool> desktop_dark;
};

// A window of 200 × 100 points unless the options say otherwise, on the
// headless back end at `scale`.
struct ScriptedWindow {
  explicit ScriptedWindow(double scale, WindowOptions options = {}) {
    const LogicalPair size = options.size;
    // Monitors, scale and theme are set before the window opens, since its physical size and first
    // appearance depend on them. A change made later has to arrive as an event.
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, scale, true, 0}});
    loop.set_scale(scale);
    loop.set_system_theme_is_dark(options.desktop_dark);
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(size.width, size.height, 1);
    // The whole window takes wheel steps and gestures, so that each one is
    // queued for the element as the host handed it over.
    made->on_view = [size] {
      // The size is captured by value because views are built again after the constructor's local
      // is gone. The element covers the whole window, so a pointer position inside the window
      // always lands on it.
      return El{}
          .key("wheel")
          .width(Dimension::points(size.width))
          .height(Dimension::points(size.height))
          .on_wheel([](App&, const WheelRecord&, HandlerCx&) { return true; })
          .on_magnify([](App&, const GestureRecord&, HandlerCx&) {})
          .on_rotate([](App&, const GestureRecord&, HandlerCx&) {})
          .on_smart_magnify([](App&, const GestureRecord&, HandlerCx&) {});
    };
    // The plain pointer has to be taken before the hooks are moved into open_window. It owns
    // nothing and is good only while the host keeps them.
    hooks = made.get();
    WindowSpec spec;
    spec.title = "events";
    spec.size = size;
    spec.appearance_override = options.appearance_override;
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    // The window comes into being here, not in open_window alone, so window_id() is worth asking
    // for only after this call.
    host->resume(loop);
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  // Needs an open window, as it reads through window_id() without checking; most tests assert the
  // id first for that reason. send() relies on the same.
  [[nodiscard]] const wsys::HeadlessWindow& window() const {
    return *loop.window(*host->window_id());
  }
  void send(wsys::WindowEvent event) {
    host->window_event(loop, *host->window_id(), std::move(event));
  }

  // The application state is empty, because these tests watch the host and the runtime.
  struct App {
  } app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  // Declared last so that it is destroyed first, while the loop and the application state it was
  // built on still exist.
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

// The wheel steps the runtime queued for the elements under the pointer.
std::vector<WheelRecord> queued_wheels(const Runtime& rt) {
  std::vector<WheelRecord> wheels;
  for (const QueuedInput& q : rt.input.input_queue)
    if (const auto* wheel = std::get_if<input::Wheel>(&q.event)) wheels.push_back(wheel->record);
  return wheels;
}

// The one wheel step queued, as (dx, dy) at the point it names.
void expect_one_wheel(const ScriptedWindow& w, Point delta, Point at) {
  // unused
  const std::vector<WheelRecord> wheels = queued_wheels(w.runtime());
  // A fatal check returns from this helper alone, not from the calling test, and it keeps the
  // reads of wheels[0] below from running on an empty list.
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_FLOAT_EQ(wheels[0].dx, delta.x);
  EXPECT_FLOAT_EQ(wheels[0].dy, delta.y);
  EXPECT_EQ((Point{wheels[0].x, wheels[0].y}), at);
}

// The gestures queued, as (kind, values, phase).
struct QueuedGesture {
  GestureKind kind;
  // The layout depends on the kind: a magnify or rotate holds the amount and then the pointer's x
  // and y, while a smart magnify holds x, y and 0.
  std::array<float, 3> values;
  // 0 stands for a started gesture and 2 for an ended one; a cancelled rotation and a double tap
  // both arrive as 2.
  std::uint32_t phase;
  friend bool operator==(const QueuedGesture&, const QueuedGesture&) = default;
};
std::vector<QueuedGesture> queued_gestures(const Runtime& rt) {
  std::vector<QueuedGesture> gestures;
  for (const QueuedInput& q : rt.input.input_queue) {
    if (const auto* g = std::get_if<input::Gesture>(&q.event)) {
      gestures.push_back({g->kind, {g->values[0], g->values[1], g->values[2]}, g->phase});
    }
  }
  return gestures;
}

struct EventCase {
  const char* name;
  double scale;
  std::vector<wsys::WindowEvent> events;
  // Runs once, after the last event of the case has been sent.
  std::function<void(const ScriptedWindow&)> check;
  // The scale the window system answers from the first event on.
  std::optional<double> system_scale = std::nullopt;
};

// Each scripted event reaches the runtime as the call it stands for, in
// logical units.
TEST(WindowEvents, ScriptedEventsReachTheRuntimeInLogicalUnits) {
  // Positions are sent in physical pixels and expected in points, so at scale 1.5 the pixel (150,
  // 75) becomes (100, 50).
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
         // A finger also moves the pointer, through the same division by the scale as a mouse
         // move.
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
         // Ending the touch must clear the position too, or elements would go on seeing a pointer
         // where the finger was.
         EXPECT_FALSE(w.runtime().pointer.state.position);
       }},
      {"mouse moves while a finger is down are dropped",
       1.0,
       {we::Touch{wsys::TouchPhase::Started, 15.0, 15.0, std::nullopt, 9},
        we::CursorMoved{150.0, 75.0}},
       [](const ScriptedWindow& w) {
         // The position stays at the finger's (15, 15); the mouse move to (150, 75) leaves no
         // trace.
         EXPECT_EQ(w.runtime().pointer.state.position, (Point{15.0f, 15.0f}));
       }},
      {"a primary press reports the modifiers held",
       1.0,
       {we::ModifiersChanged{wsys::kShift | wsys::kControl}, we::CursorMoved{10.0, 10.0},
        we::MouseInput{}},
       [](const ScriptedWindow& w) {
         // The whole set of bytes is compared, so a modifier set by mistake fails just as a
         // missing one does.
         EXPECT_EQ(w.runtime().keyboard.modifiers, (ModifierBytes{1, 1, 0, 1, 0}));
       }},
      {"a wheel notch at 1.5",
       1.5,
       {we::CursorMoved{150.0, 75.0},
        we::MouseWheel{wsys::LineDelta{0.0f, -1.0f}, wsys::TouchPhase::Moved}},
       [](const ScriptedWindow& w) {
         // One line is 100 units at any scale tried here: the step of -1 gives -100 and is not
         // divided by 1.5, while the position is.
         expect_one_wheel(w, {0.0f, -100.0f}, {100.0f, 50.0f});
       }},
      {"Shift turns (0, -3) lines sideways",
       1.0,
       {we::ModifiersChanged{wsys::kShift}, we::CursorMoved{20.0, 20.0},
        we::MouseWheel{wsys::LineDelta{0.0f, -3.0f}, wsys::TouchPhase::Moved}},
       [](const ScriptedWindow& w) {
         // With no horizontal part, the vertical -3 lines move over to dx as -300 and dy is left
         // at 0.
         expect_one_wheel(w, {-300.0f, 0.0f}, {20.0f, 20.0f});
       }},
      // X11's horizontal wheel is positive to the right, the runtime's
      // toward the start.
      {"Shift leaves a wheel with a horizontal 0.5 as it is",
       1.0,
       {we::ModifiersChanged{wsys::kShift}, we::CursorMoved{20.0, 20.0},
        we::MouseWheel{wsys::LineDelta{0.5f, -3.0f}, wsys::TouchPhase::Moved}},
       [](const ScriptedWindow& w) {
         const std::vector<WheelRecord> wheels = queued_wheels(w.runtime());
         ASSERT_EQ(wheels.size(), 1u);
         // Any horizontal part stops the swap, so dy keeps its -300. For dx the check covers the
         // direction alone, and the shift flag is still passed on to the element.
         EXPECT_LT(wheels[0].dx, 0.0f);
         EXPECT_FLOAT_EQ(wheels[0].dy, -300.0f);
         EXPECT_TRUE(wheels[0].shift);
       }},
      {"a pinch at the pointer",
       1.5,
       {we::CursorMoved{150.0, 75.0}, we::PinchGesture{0.25, wsys::TouchPhase::Started}},
       [](const ScriptedWindow& w) {
         // The amount 0.25 goes through unscaled; only the pointer position is converted.
         EXPECT_EQ(queued_gestures(w.runtime()),
                   (std::vector<QueuedGesture>{{GestureKind::Magnify, {0.25f, 100.0f, 50.0f}, 0}}));
       }},
      {"a cancelled rotation ends as an ended one",
       1.0,
       {we::CursorMoved{20.0, 30.0}, we::RotationGesture{10.0f, wsys::TouchPhase::Cancelled}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(queued_gestures(w.runtime()),
                   (std::vector<QueuedGesture>{{GestureKind::Rotate, {10.0f, 20.0f, 30.0f}, 2}}));
       }},
      {"a double tap magnifies at the pointer",
       1.0,
       {we::CursorMoved{20.0, 30.0}, we::DoubleTapGesture{}},
       [](const ScriptedWindow& w) {
         EXPECT_EQ(
             queued_gestures(w.runtime()),
             (std::vector<QueuedGesture>{{GestureKind::SmartMagnify, {20.0f, 30.0f, 0.0f}, 2}}));
       }},
      {"a pinch without the pointer is dropped",
       1.0,
       {we::PinchGesture{0.25, wsys::TouchPhase::Moved}},
       [](const ScriptedWindow& w) { EXPECT_TRUE(queued_gestures(w.runtime()).empty()); }},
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
         // The focus is taken away first, so that gaining it is a real change and not the state
         // the window may have opened in.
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
         // A size of 0 x 0 must not reach the layout. The window keeps the 200 x 100 points it
         // had, ready for when it is restored.
         EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f);
         EXPECT_EQ(w.runtime().metrics.logical_height, 100.0f);
       }},
      {"a resize at 1.5",
       1.5,
       {we::Resized{{450, 300}}},
       [](const ScriptedWindow& w) {
         // 450 / 1.5 = 300 and 300 / 1.5 = 200.
         EXPECT_EQ(w.runtime().metrics.logical_width, 300.0f);
         EXPECT_EQ(w.runtime().metrics.logical_height, 200.0f);
         EXPECT_EQ(w.runtime().metrics.scale_factor, 1.5f);
       }},
      {"a new scale keeps the points",
       1.0,
       {we::ScaleFactorChanged{1.5}},
       [](const ScriptedWindow& w) {
         // The size in points is what survives a scale change, so the host has to resize the
         // window: 200 x 100 points at 1.5 are 300 x 150 pixels.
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
         // Here the pixels stay and the points change: 200 pixels at 1.25 are 160 points. The
         // event itself carries no scale, so the host has to ask the window system for it.
         EXPECT_EQ(w.runtime().metrics.logical_width, 200.0f / 1.25f);
         EXPECT_EQ(w.runtime().metrics.scale_factor, 1.25f);
       },
       1.25},
      {"the desktop turns dark",
       1.0,
       {we::ThemeChanged{true, "Adwaita-dark", false}},
       [](const ScriptedWindow& w) { EXPECT_EQ(w.runtime().metrics.builder_flag, 1); }},
      {"and light again",
       1.0,
       {we::ThemeChanged{true, "Adwaita-dark", false}, we::ThemeChanged{false, "Adwaita", false}},
       [](const ScriptedWindow& w) { EXPECT_EQ(w.runtime().metrics.builder_flag, 0); }},
      {"a high-contrast theme brings its palette and no animations",
       1.0,
       {we::ThemeChanged{false, "HighContrast", true}},
       [](const ScriptedWindow& w) {
         // The palette is looked up under the name "desert", not under the name the desktop's
         // theme carries in the event.
         EXPECT_EQ(w.runtime().window.contrast_palette, contrast_theme_named("desert"));
         EXPECT_TRUE(w.runtime().window.increase_contrast);
         EXPECT_EQ(w.runtime().motion.reduced_motion, 1);
       }},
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
    // Each case gets a new window, so no pointer, focus or queued input is left over from the case
    // before.
    ScriptedWindow w(c.scale);
    ASSERT_TRUE(w.host->window_id());
    // Set after the window has opened at c.scale, so the host meets the new scale as a change.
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
  // This redraw asks the question once and is told the window is uncovered, which starts the wait
  // of 250 ms.
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0);

  w.loop.set_covered(id, true);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0) << "an uncovered window is asked again 250 ms later";
  w.loop.advance(250ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), kCoveredByCheck);
  EXPECT_EQ(w.runtime().activation.state, 0) << "the runtime is told it is not seen";

  // Pointer activity clears the covered flag at once, without asking, and starts the wait anew.
  w.send(we::CursorMoved{10.0, 10.0});
  EXPECT_EQ(w.host->view_flags(), 0) << "the pointer is over it";
  w.loop.advance(200ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0) << "held while the pointer is busy";
  // 200 + 100 = 300 ms have now passed since the pointer moved, so the next redraw may ask again.
  w.loop.advance(100ms);
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), kCoveredByCheck);

  w.loop.set_covered(id, false);
  // No time is advanced before this redraw: a covered window is asked again without the wait, so
  // that it comes back as soon as it is uncovered.
  w.send(we::RedrawRequested{});
  EXPECT_EQ(w.host->view_flags(), 0);
  EXPECT_NE(w.runtime().activation.state, 0);
}

// A window the window system says cannot be seen draws nothing, however
// much is due, and builds no view; shown again it draws at once.
TEST(WindowEvents, AnOccludedWindowDrawsNothingUntilItShowsAgain) {
  using namespace std::chrono_literals;
  ScriptedWindow w(1.0);
  ASSERT_TRUE(w.window().visible);
  w.send(we::RedrawRequested{});
  // Both counts are taken after a normal redraw, so that drawing left over from opening the window
  // is not blamed on the occluded period.
  const std::uint64_t steps = w.host->counters().steps;
  const int views = w.hooks->view_calls;

  w.send(we::Occluded{true});
  // kOccluded comes from the window system's own event and is a separate flag from
  // kCoveredByCheck, which the host sets from the answer to its question.
  EXPECT_EQ(w.host->view_flags(), kOccluded);
  for (int i = 0; i < 3; ++i) {
    w.loop.advance(16ms);
    w.send(we::RedrawRequested{});
  }
  EXPECT_EQ(w.host->counters().steps, steps) << "no frame while occluded";
  EXPECT_EQ(w.hooks->view_calls, views);

  w.send(we::Occluded{false});
  EXPECT_EQ(w.host->view_flags(), 0);
  w.send(we::RedrawRequested{});
  EXPECT_GT(w.host->counters().steps, steps) << "shown again, it draws";
}

// A minimise a handler asks for while the window is hidden is held until
// the window shows again; a hide drops one asked before it.
TEST(WindowEvents, AMinimiseAskedWhileTheWindowIsOffTheScreenWaitsForIt) {
  ScriptedWindow w(1.0);
  ASSERT_TRUE(w.host->window_id());
  // A request is stored as a number from a shared order, not as a plain flag. That lets the host
  // tell a minimise asked before a hide from one asked after it.
  const auto ask = [&w] { w.runtime().window.minimize_request = next_window_request_order(); };
  const auto visibility = [&w](WindowRequest request) {
    w.host->user_event(
        w.loop, HostEvent{HostEventKind::Visibility, 0, VisibilityPayload{request, std::nullopt}});
  };
  ASSERT_TRUE(w.window().visible);
  visibility(WindowRequest::Hide);
  ask();
  (void)w.host->about_to_wait(w.loop);
  // The minimise was asked after the hide, so it is neither carried out nor dropped while the
  // window is hidden.
  EXPECT_EQ(w.window().minimize_requests, 0u);
  EXPECT_TRUE(w.runtime().window.minimize_request) << "held";
  visibility(WindowRequest::Show);
  EXPECT_EQ(w.window().minimize_requests, 1u) << "applied as the window shows again";
  EXPECT_FALSE(w.runtime().window.minimize_request);

  // Now the order is reversed: the request is still pending when the hide arrives, and the later
  // hide cancels it.
  ask();
  visibility(WindowRequest::Hide);
  visibility(WindowRequest::Show);
  (void)w.host->about_to_wait(w.loop);
  // The count stays at 1 even after another about_to_wait, which shows that the request is gone
  // and not merely late.
  EXPECT_EQ(w.window().minimize_requests, 1u) << "a hide drops a minimise asked before it";
}

// The runtime keeps where the window's client area lies on the primary
// monitor, in logical pixels, for the handlers of screen layouts.
TEST(WindowEvents, AMoveTellsTheRuntimeWhereTheWindowIs) {
  ScriptedWindow w(2.0);
  ASSERT_TRUE(w.host->window_id());
  // The back end and the event are given the same position, so the test holds whichever of the two
  // the host reads. At scale 2, (80, 40) pixels become (40, 20) points.
  w.loop.set_outer_position(*w.host->window_id(), {80, 40});
  w.send(we::Moved{{80, 40}});
  EXPECT_EQ(w.runtime().metrics.window_position, (Point{40.0f, 20.0f}));
}

// A resize answering an announced size is a rescale when both sides lie
// strictly within a point of it; only an announced expectation settles.
TEST(WindowEvents, AnAnnouncedSizeSettlesOnTheNextResize) {
  using State = ResizeExpectation::State;
  struct Case {
    const char* name;
    State state;
    LogicalPair size;
    MetricsCall want;
  };
  for (const Case& c : {
           Case{"off by rounding", State::Announced, {640.5f, 479.2f}, MetricsCall::Rescaled},
           Case{"a point wider", State::Announced, {641.0f, 480.0f}, MetricsCall::Full},
           Case{"a point lower", State::Announced, {640.0f, 479.0f}, MetricsCall::Full},
           Case{"just within", State::Announced, {639.01f, 480.99f}, MetricsCall::Rescaled},
           Case{"nothing announced", State::Open, {640.0f, 480.0f}, MetricsCall::Full},
           Case{"already settled", State::Settled, {640.0f, 480.0f}, MetricsCall::Full},
       }) {
    SCOPED_TRACE(c.name);
    // Against 640 x 480, the size 640.5 x 479.2 is off by 0.5 and 0.8 and counts as rounding. A
    // side off by exactly 1, such as 641, does not, and one such side is enough for a full call.
    ResizeExpectation expectation{c.state, {640.0f, 480.0f}};
    EXPECT_EQ(settle_resize(expectation, c.size), c.want);
    // The first resize uses up the announcement whether or not it matched, so a later resize to
    // the same size is treated as an ordinary one.
    EXPECT_NE(expectation.state, State::Announced);
    EXPECT_EQ(settle_resize(expectation, c.size), MetricsCall::Full) << "settled once";
  }
}

// After the application asks for 640 × 480 points at 1.5, the window
// system's answer reaches the runtime as a rescale when it is off by
// rounding, and in full otherwise: a rescale relays out for the resize
// only, a full call relays out from the start.
TEST(WindowEvents, TheAnswerToAnAnnouncedSizeRescalesTheRuntime) {
  struct Case {
    const char* name;
    wsys::PhysicalSize answer;
    MetricsCall want;
  };
  for (const Case& c : {
           Case{"640.67 x 479.33", {961, 719}, MetricsCall::Rescaled},
           Case{"641.33 x 480", {962, 720}, MetricsCall::Full},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedWindow w(1.5, {{600.0f, 400.0f}, std::nullopt, std::nullopt});
    ASSERT_TRUE(w.host->window_id());
    w.host->user_event(w.loop, HostEvent{HostEventKind::SizeRequest, 0,
                                         SizeRequestPayload{SizeRequestKind::ResizeAndPlace, 640.0f,
                                                            480.0f, 0, false}});
    // 640 x 480 points at 1.5 are 960 x 720 pixels. The answers below are off by a pixel or two:
    // 961 and 719 lie 0.67 of a point away, 962 lies 1.33 away.
    EXPECT_EQ(w.window().size, (wsys::PhysicalSize{960, 720}));
    // The marks are cleared because opening the window and asking for the size may have set them
    // already; what follows must come from the answer alone.
    w.runtime().commit.relayout = 0;
    w.runtime().commit.resize = 0;
    w.send(we::Resized{c.answer});
    const Runtime& rt = w.runtime();
    EXPECT_EQ(rt.metrics.logical_width, static_cast<float>(c.answer.width) / 1.5f);
    EXPECT_EQ(rt.metrics.logical_height, static_cast<float>(c.answer.height) / 1.5f);
    EXPECT_EQ(rt.commit.relayout, 1);
    // relayout is set in both cases, so resize is the mark that tells a rescale from a full call.
    EXPECT_EQ(rt.commit.resize, c.want == MetricsCall::Rescaled ? 1 : 0);
    // The next resize is the user's: in full.
    w.runtime().commit.relayout = 0;
    w.runtime().commit.resize = 0;
    w.send(we::Resized{{900, 600}});
    EXPECT_EQ(rt.commit.relayout, 1);
    EXPECT_EQ(rt.commit.resize, 0);
  }
}

// A window opens in the developer's appearance, else the desktop's theme,
// else the application's own; the desktop's later changes reach it only
// without the developer's choice.
TEST(WindowEvents, TheDesktopsThemeGivesWayToTheDevelopersAppearance) {
  struct Case {
    const char* name;
    WindowOptions options;
    // The expected builder_flag, 1 for dark and 0 for light, first as the window opens and then
    // after the desktop has turned dark.
    std::uint8_t opened;
    std::uint8_t after_dark;
  };
  constexpr LogicalPair kSize{200.0f, 100.0f};
  for (const Case& c : {
           Case{"the application's own", {}, 0, 1},
           Case{"a dark desktop", {kSize, std::nullopt, true}, 1, 1},
           Case{"a light desktop", {kSize, std::nullopt, false}, 0, 1},
           Case{"the developer's light", {kSize, Appearance::Light, true}, 0, 0},
           Case{"the developer's dark", {kSize, Appearance::Dark, std::nullopt}, 1, 1},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedWindow w(1.0, c.options);
    ASSERT_TRUE(w.host->window_id());
    EXPECT_EQ(w.runtime().metrics.builder_flag, c.opened);
    // A developer's light choice must hold against this event, while a window that merely followed
    // a light desktop turns dark with it.
    w.send(we::ThemeChanged{true, "Adwaita-dark", false});
    EXPECT_EQ(w.runtime().metrics.builder_flag, c.after_dark);
  }
}

TEST(WindowEvents, ARescaledSideRoundsHalvesAwayFromZeroWithinRange) {
  struct Case {
    wsys::PhysicalSize inner;
    float from;
    double to;
    wsys::PhysicalSize want;
  };
  // A side that would overflow stays at the largest value instead of wrapping round, and each side
  // is limited on its own: the height of 1 still doubles to 2.
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (const Case& c : {
           Case{{200, 100}, 1.0f, 1.5, {300, 150}},
           Case{{301, 99}, 1.0f, 1.5, {452, 149}},  // 451.5 and 148.5 round up
           Case{{300, 150}, 1.5f, 1.0, {200, 100}},
           Case{{kMax, 1}, 1.0f, 2.0, {kMax, 2}},
           Case{{200, 100}, 0.0f, 2.0, {200, 100}},
       }) {
    // The size is multiplied by to / from. The 148.5 case tells the rounding apart from rounding
    // to even, which would give 148. A `from` of 0 would mean dividing by zero, so the size is
    // expected back unchanged.
    EXPECT_EQ(rescaled_size(c.inner, c.from, c.to), c.want)
        << c.inner.width << " x " << c.inner.height << " from " << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace tarn
