#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tarn-core/trace.h"
#include "tarn/el/el.h"
#include "tarn/memo/scope.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/timers/retry_state.h"
#include "tarn/tests/node_index.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/scripted_clock.h"
#include "tarn/tests/text_flight_fixture.h"

namespace tarn {
namespace {

struct Counter {
  int count = 0;
};

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};

using test::ScriptedClock;

// A counter application: a button that counts presses and a label that
// shows the count, each at a fixed place.
struct CounterApp {
  Counter state;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  ScriptedClock script;
  FrameClock clock{script.instant()};

  CounterApp() {
    hooks.on_view = [this] {
      return El{}
          .child(El{}.key("inc")
                     .width(Dimension::points(100))
                     .height(Dimension::points(40))
                     .background(kGrey)
                     .absolute_at(10, 10)
                     .on_press([](Counter& c) { ++c.count; }))
          .child(
              el::text("Count: " + std::to_string(state.count)).key("label").absolute_at(10, 60));
    };
  }

  bool frame() {
    script.advance(1.0 / 60.0);
    return rt->clocked_frame(clock, hooks, script.instant(), false).result;
  }

  // A press and release at the point, through the host's entries; true
  // when it queued a Press.
  bool click(Point p) {
    const double now = script.now;
    host_pointer_press(*rt, p, now);
    host_pointer_release(*rt, p, now);
    return std::ranges::any_of(rt->input.input_queue, [](const QueuedInput& q) {
      return std::holds_alternative<input::Press>(q.event);
    });
  }

  [[nodiscard]] std::uint32_t index_of(std::string_view key) const {
    return test::node_index(*rt, key);
  }

  [[nodiscard]] std::string label_text() const {
    return (*rt->tree.nodes[index_of("label")].text)->text;
  }
  [[nodiscard]] float label_painted_width() const {
    return rt->paint.painted[index_of("label")].rect.width;
  }
  // At rest the label's box stands on whole pixels: its laid-out edges,
  // each rounded (the window's scale is 1).
  [[nodiscard]] float label_laid_width() const {
    const RetainedNode& label = rt->tree.nodes[index_of("label")];
    return std::round(label.laid_rect[2]) - std::round(label.laid_rect[0]);
  }

  // Frames until nothing moves any more (the label springs to its new
  // size).
  void settle() {
    for (int i = 0; i < 600 && frame(); ++i) {
    }
  }
};

// The glyph records of the frame's display list.
std::size_t glyph_records(const Runtime& rt) {
  return static_cast<std::size_t>(std::ranges::count_if(
      rt.paint.display_list.instances,
      [](const Instance& r) { return r.params.y == static_cast<float>(InstanceKind::Glyph); }));
}

TEST(FrameStep, PressAtTheButtonCentreCommitsAndRepaintsTheLabel) {
  CounterApp app;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_EQ(app.hooks.view_calls, 1);
  ASSERT_EQ(app.label_text(), "Count: 0");
  app.settle();
  const float before = app.label_painted_width();
  EXPECT_GT(before, 0.0f);
  EXPECT_EQ(before, app.label_laid_width());
  EXPECT_EQ(glyph_records(*app.rt), 7u) << "\"Count:0\" without its space";
  const Rect button = app.rt->paint.painted[app.index_of("inc")].rect;
  EXPECT_EQ(button, (Rect{10, 10, 100, 40}));

  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(app.click({button.x + button.width / 2, button.y + button.height / 2}));
    app.frame();
  }
  EXPECT_EQ(app.state.count, 10);
  EXPECT_EQ(app.hooks.view_calls, 11) << "one commit per pressed frame";
  EXPECT_EQ(app.label_text(), "Count: 10");
  EXPECT_EQ(glyph_records(*app.rt), 8u) << "the display list draws the new label";
  app.settle();
  EXPECT_GT(app.label_painted_width(), before) << "the painted label follows its new text";
  EXPECT_EQ(app.label_painted_width(), app.label_laid_width());
  EXPECT_FALSE(app.click({300, 250})) << "nothing takes a press outside the button";
}

TEST(FrameStep, StillFramePaintsOnceCommitsNothingAndStaysQuiet) {
  CounterApp app;
  app.rt->commit.dirty = 1;
  app.frame();
  app.settle();
  const int views = app.hooks.view_calls;
  const std::uint64_t passes = app.rt->frame_state.layout_passes;
  const std::vector<Instance> drawn = app.rt->paint.display_list.instances;
  ASSERT_FALSE(drawn.empty());
  EXPECT_FALSE(app.frame());
  EXPECT_EQ(app.hooks.view_calls, views);
  EXPECT_EQ(app.rt->frame_state.layout_passes, passes + 1);
  EXPECT_EQ(app.rt->frame_state.live_reasons, 0);
  EXPECT_EQ(app.rt->paint.display_list.instances, drawn)
      << "the still frame draws the same records";
}

// The first commit of a frame, as its budget line names its reasons: with
// a budget of nothing every commit is over it.
std::string first_commit_line(CounterApp& app) {
  app.rt->commit.budget_ms = 0.0;
  tls_build_scratch().last_report.reset();
  tls_build_scratch().skipped = 0;
  ::testing::internal::CaptureStderr();
  app.frame();
  const std::string out = ::testing::internal::GetCapturedStderr();
  app.rt->commit.budget_ms.reset();
  return out.substr(0, out.find('\n'));
}

TEST(FrameStep, TickChangeBeforeAKeyCommitsFirst) {
  CounterApp app;
  app.rt->commit.dirty = 1;
  app.frame();
  bool change = true;
  app.hooks.on_tick = [&](double, HandlerCx&) { return std::exchange(change, false); };
  queue_input_event(app.rt->input.input_queue,
                    input::Key{KeyEvent{Key{Key::Kind::Enter}}, false, false});
  const int views = app.hooks.view_calls;
  const std::string line = first_commit_line(app);
  EXPECT_GT(app.hooks.view_calls, views);
  EXPECT_TRUE(line.ends_with("; committed for poll, route"))
      << line << ": the poll reason and the commit before a key";

  queue_input_event(app.rt->input.input_queue,
                    input::Key{KeyEvent{Key{Key::Kind::Enter}}, false, false});
  app.frame();
  const std::vector<TraceMark> marks = trace_marks_snapshot();
  EXPECT_EQ(std::ranges::count_if(marks,
                                  [](const TraceMark& m) { return m.name == "input.key.handled"; }),
            1)
      << "marked at the first key of the process only";
}

TEST(FrameStep, FirstFrameWithAFocusEventBuildsFirst) {
  CounterApp app;
  queue_input_event(app.rt->input.input_queue, input::WindowFocus{true});
  app.frame();
  EXPECT_GE(app.hooks.view_calls, 1);
  EXPECT_EQ(app.rt->commit.count, 1u) << "the focus event found a tree; nothing else changed";
}

TEST(FrameStep, TimeScaleZeroClearsTheLiveWordAndFreezesMotion) {
  CounterApp app;
  app.rt->commit.dirty = 1;
  app.frame();
  app.rt->motion.time_scale = 0.0f;
  app.rt->wake.live_kind = LiveKind::Always;
  const double motion = app.rt->motion.time;
  EXPECT_FALSE(app.frame());
  EXPECT_EQ(app.rt->frame_state.live_reasons, 0);
  EXPECT_EQ(app.rt->motion.time, motion);
}

// Motion that fell behind the wall time by more than a frame at 30 Hz
// catches up before the view is built; a smaller lag is left alone.
TEST(FrameStep, RunningMotionCatchesUpWithTheWallTime) {
  struct Case {
    const char* name;
    double lead;  // of a frame of 0.1 s after the first
    double moved;
  };
  const Case cases[] = {
      {"motion keeps pace", 0.1, 0.0},
      {"a lag within a frame at 30 Hz stays", 0.07, 0.0},
      {"motion standing still", 0.0, 0.1},
      {"motion at half pace", 0.05, 0.05},
  };
  for (const Case& c : cases) {
    Counter state;
    auto rt = test::make_runtime(400, 300);
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    hooks.on_view = [] { return El{}; };
    MotionStore& store = rt->motion.scene.store();
    const std::uint32_t track = store.set_scalar(1, prop::kScale, ValueKind::Scale, 0.0f).track;
    const float one[] = {1.0f};
    store.animate(track, one,
                  MotionRequest::with_spec(MotionSpec::eased(10.0f, Easing{LinearEase{}})));
    const double end = store.end_time(track);
    rt->frame_step(hooks, 0.1, 0.1, 0.0);
    rt->frame_step(hooks, 0.1, c.lead, 0.0);
    EXPECT_NEAR(end - store.end_time(track), c.moved, 1e-9) << c.name;
  }
}

// Another thread's wake asks for a frame: the frame takes bit 0 before its
// tick, and never bit 1.
TEST(FrameStep, WakesAreTakenAtBothSitesAndKeepTheClosedBit) {
  struct Case {
    const char* name;
    LiveKind kind;
    bool before;       // woken before the frame
    bool during_tick;  // woken while the tick runs
    bool live;
    std::uint8_t flags_after;
  };
  const Case cases[] = {
      {"a wake before the frame", LiveKind::WakeByte, true, false, true, WakeTarget::kClosed},
      {"a wake while the tick runs waits for the next frame", LiveKind::WakeByte, false, true,
       false, WakeTarget::kClosed | WakeTarget::kPending},
      {"a window that ignores wakes leaves them", LiveKind::Surface, true, false, false,
       WakeTarget::kClosed | WakeTarget::kPending},
  };
  for (const Case& c : cases) {
    CounterApp app;
    app.rt->commit.dirty = 1;
    app.frame();
    app.rt->wake.live_kind = c.kind;
    app.rt->wake.slot.target->flags = WakeTarget::kClosed | (c.before ? WakeTarget::kPending : 0);
    app.hooks.on_tick = [&](double, HandlerCx&) {
      if (c.during_tick) app.rt->wake.slot.target->flags |= WakeTarget::kPending;
      return false;
    };
    EXPECT_EQ(app.frame(), c.live) << c.name;
    EXPECT_EQ(app.rt->wake.slot.flags(), c.flags_after) << c.name;
    EXPECT_EQ(app.rt->frame_state.live_reasons, c.live ? 0x100 : 0) << c.name;
  }
}

// A read whose answer keeps changing commits each frame until four such
// frames in a row silence the reads.
TEST(FrameStep, ReadOnlyFramesFallSilentAfterFour) {
  CounterApp app;
  // The view reads the label's place, so the commit keeps that read.
  app.hooks.on_view = [&, view = app.hooks.on_view] {
    (void)read_layout("label");
    return view();
  };
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_EQ(app.rt->layout_read.layout_reads.requests.size(), 1u);
  int commits = 0;
  for (int frame = 0; frame < 8; ++frame) {
    app.rt->layout_read.layout_reads.answers.clear();
    app.rt->layout_read.layout_reads.answers["label"] = LayoutAnswer{Rect{0, 0, 1.0f + frame, 1}};
    const std::uint64_t before = app.rt->commit.count;
    app.frame();
    commits += app.rt->commit.count != before ? 1 : 0;
  }
  EXPECT_EQ(commits, 4);
  EXPECT_TRUE(app.rt->frame_state.read_silence);
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_FALSE(app.rt->frame_state.read_silence) << "another reason to commit wakes the reads";
}

// A text flight to the label is drawn over the frame, keeps the loop
// going while it flies and leaves once its track has ended.
TEST(LayoutAndPaint, TextFlightsDrawOnTopUntilTheyArrive) {
  CounterApp app;
  app.rt->commit.dirty = 1;
  app.frame();
  app.settle();
  const std::size_t label_glyphs = glyph_records(*app.rt);
  app.rt->paint.text_flights.push_back(test::flight_to("label", app.rt->motion.time));

  EXPECT_TRUE(app.frame());
  EXPECT_NE(app.rt->frame_state.live_reasons & 0x80, 0) << "motion: a text flight";
  EXPECT_EQ(glyph_records(*app.rt), label_glyphs) << "the flight alone draws the label's text";
  EXPECT_EQ(app.rt->paint.display_list.instances.back().params.y,
            static_cast<float>(InstanceKind::Glyph))
      << "drawn after everything else";
  for (int i = 0; i < 5; ++i)
    app.frame();
  EXPECT_TRUE(app.rt->paint.text_flights.empty());
  EXPECT_FALSE(app.frame());
  EXPECT_EQ(glyph_records(*app.rt), label_glyphs) << "the walk draws the label again";
}

// A box whose place the state sets and which hears where it was laid out.
struct PlacedBox {
  struct State {
    float x = 10.0f;
    std::vector<Rect> laid;
  } state;
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(400, 300, 1, 0, TextContext::empty());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  ScriptedClock script;
  FrameClock clock{script.instant()};

  PlacedBox() {
    hooks.on_view = [this] {
      return El{}.child(
          El{}.key("box")
              .width(Dimension::points(50))
              .height(Dimension::points(40))
              .background(kGrey)
              .absolute_at(state.x, 20)
              .on_layout_tx([](State& s, const Rect& r, HandlerCx&) { s.laid.push_back(r); }));
    };
  }

  void frame() {
    script.advance(1.0 / 60.0);
    rt->clocked_frame(clock, hooks, script.instant(), false);
  }

  void settle() {
    for (int i = 0; i < 600; ++i) {
      script.advance(1.0 / 60.0);
      if (!rt->clocked_frame(clock, hooks, script.instant(), false).result &&
          rt->input.input_queue.empty())
        return;
    }
  }

  // Binds on_visible on the box as a commit would have.
  void watch_visibility() {
    for (RetainedNode& node : rt->tree.nodes) {
      if (node.key != "box") continue;
      if (!node.handlers) node.handlers = base::Rc<Handlers>::make();
      node.handlers->make_mut().on_visible =
          shared_typed_handler<void(bool, HandlerCx&)>([](State&, bool, HandlerCx&) {});
    }
    rt->layout_read.layout_observer = summarize_tree(rt->tree).layout_observers;
  }
};

// The layout events are queued by the frame that laid the box out and
// reach its handlers in the next frame; a frame without a move reports
// nothing.
TEST(LayoutAndPaint, LayoutEventsReachTheirHandlersTheFrameAfter) {
  PlacedBox app;
  app.rt->commit.dirty = 1;
  app.frame();
  EXPECT_TRUE(app.state.laid.empty()) << "queued, not yet dispatched";
  app.settle();
  ASSERT_EQ(app.state.laid.size(), 1u);
  EXPECT_EQ(app.state.laid[0], (Rect{10, 20, 50, 40}));

  app.state.x = 100.0f;
  app.rt->commit.dirty = 1;
  app.settle();
  ASSERT_EQ(app.state.laid.size(), 2u) << "one report for the move";
  EXPECT_EQ(app.state.laid[1], (Rect{100, 20, 50, 40}));

  app.rt->commit.dirty = 1;
  app.settle();
  EXPECT_EQ(app.state.laid.size(), 2u) << "a commit that moves nothing reports nothing";
}

// Visibility is queued from what the frame painted. (Dispatching it would
// commit, and the commit binds the box's handlers afresh.)
TEST(LayoutAndPaint, VisibilityIsQueuedFromThePaintedRectangle) {
  PlacedBox app;
  app.rt->commit.dirty = 1;
  app.settle();
  app.watch_visibility();
  const auto visible_events = [&] {
    std::vector<bool> out;
    for (const QueuedInput& q : app.rt->input.input_queue)
      if (const auto* e = std::get_if<input::Visible>(&q.event)) out.push_back(e->visible);
    app.rt->input.input_queue.clear();
    return out;
  };
  app.frame();
  EXPECT_EQ(visible_events(), std::vector<bool>{true});
  app.frame();
  EXPECT_TRUE(visible_events().empty()) << "unchanged";
  app.rt->metrics.logical_width = 30.0f;
  app.frame();
  EXPECT_EQ(visible_events(), std::vector<bool>{false}) << "a window narrower than half the box";
}

// While the reads are silent a moved box is recorded without an event.
TEST(LayoutAndPaint, SilentReadsRecordLayoutChangesWithoutEvents) {
  PlacedBox app;
  app.rt->commit.dirty = 1;
  app.settle();
  ASSERT_EQ(app.state.laid.size(), 1u);
  app.rt->frame_state.read_silence = true;
  app.rt->tree.nodes.back().laid_rect = {60, 20, 110, 60};
  app.frame();
  app.rt->frame_state.read_silence = false;
  app.settle();
  EXPECT_EQ(app.state.laid.size(), 1u) << "the silent frame's place counts as reported";
}

// A bar placed by margins in a row, its width and left margin from the
// state, as a slider's track is drawn.
struct StateWidthBar {
  struct State {
    float width = 80.0f;
  } state;
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(400, 300, 1, 0, TextContext::empty());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);

  StateWidthBar() {
    hooks.on_view = [this] {
      return El{}.child(El{}.key("strip")
                            .width(Dimension::percent(1.0f))
                            .height(Dimension::points(40))
                            .child(El{}.key("bar")
                                       .margin_left(state.width / 10)
                                       .margin_top(10)
                                       .margin_right(-(state.width / 10 + state.width))
                                       .flex_shrink(0)
                                       .width(Dimension::points(state.width))
                                       .height(Dimension::points(4))
                                       .background(kGrey)));
    };
  }

  // A frame with a fresh build at a standing clock, as render_scene steps.
  void still_frame() {
    rt->commit.dirty = 1;
    rt->frame_step(hooks, 0.0, 0.0, 0.0);
  }

  [[nodiscard]] const RetainedNode& bar() const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == "bar") return n;
    ADD_FAILURE() << "no bar";
    return rt->tree.nodes.front();
  }
  [[nodiscard]] float laid_width() const { return bar().laid_rect[2] - bar().laid_rect[0]; }
  [[nodiscard]] float painted_width() const {
    return rt->paint.painted[static_cast<std::size_t>(&bar() - rt->tree.nodes.data())].rect.width;
  }
};

// A rebuilt bar's new width and margins reach layout in the frame that
// builds them; its painted frame springs there as the clock runs, and a
// frame that stands still paints where the spring starts.
TEST(LayoutAndPaint, StateDrivenWidthIsLaidOutAtOnceAndPaintedOnceItsSpringRan) {
  StateWidthBar app;
  app.still_frame();
  EXPECT_EQ(app.laid_width(), 80.0f);
  EXPECT_EQ(app.painted_width(), 80.0f);
  app.state.width = 300.0f;
  app.still_frame();
  EXPECT_EQ(app.laid_width(), 300.0f);
  EXPECT_EQ(app.bar().laid_rect[0], 30.0f) << "the margins are the rebuilt ones";
  EXPECT_EQ(app.painted_width(), 80.0f) << "no time has passed";
  app.rt->commit.dirty = 1;
  app.rt->frame_step(app.hooks, 2.0, 2.0, 0.0);
  EXPECT_EQ(app.painted_width(), 300.0f);
}

// The kind of a retry step's result.
enum class Outcome { Idle, Frames, Wake };

struct OutcomeOf {
  Outcome operator()(const RetryState::Idle&) const { return Outcome::Idle; }
  Outcome operator()(const RetryState::Frames&) const { return Outcome::Frames; }
  Outcome operator()(const RetryState::WakeAt&) const { return Outcome::Wake; }
};

TEST(RetryState, ListWaitingForRows) {
  using R = RetryState;
  using enum Outcome;
  struct Step {
    R::Input input;
    Outcome result;
    double wake_at = 0.0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const auto frames_then_wake = [](double now, double at) {
    std::vector<Step> steps;
    for (int i = 0; i < 12; ++i)
      steps.push_back({R::Check{false, now, 5}, Frames});
    steps.push_back({R::Check{false, now, 5}, Wake, at});
    return steps;
  };
  std::vector<Step> never_arrive = frames_then_wake(0.0, 0.05);
  for (const auto& [fire_at, next] : {std::pair{0.05, 0.15}, std::pair{0.2, 0.4}}) {
    never_arrive.push_back({R::TimerFired{0, fire_at}, Frames});
    for (int i = 0; i < 11; ++i)
      never_arrive.push_back({R::Check{false, fire_at, 5}, Frames});
    never_arrive.push_back({R::Check{false, fire_at, 5}, Wake, next});
  }
  never_arrive.push_back({R::TimerFired{0, 0.4}, Frames});
  for (int i = 0; i < 11; ++i)
    never_arrive.push_back({R::Check{false, 0.4, 5}, Frames});
  never_arrive.push_back({R::Check{false, 0.4, 5}, Idle});
  never_arrive.push_back({R::Check{false, 0.5, 5}, Idle});

  std::vector<Step> rows_arrive = frames_then_wake(0.0, 0.05);
  rows_arrive.push_back({R::TimerFired{0, 0.05}, Frames});
  for (int i = 0; i < 11; ++i)
    rows_arrive.push_back({R::Check{false, 0.05, 0}, Frames});
  rows_arrive.push_back({R::Check{false, 0.05, 0}, Idle});

  std::vector<Step> fewer_missing = frames_then_wake(0.0, 0.05);
  fewer_missing.push_back({R::TimerFired{0, 0.05}, Frames});
  for (int i = 0; i < 11; ++i)
    fewer_missing.push_back({R::Check{false, 0.05, 2}, Frames});
  fewer_missing.push_back({R::Check{false, 0.05, 2}, Wake, 0.1});

  const Case cases[] = {
      {"rows that never arrive: 12 frames, then three retries further apart", never_arrive},
      {"rows that arrive end the wait", rows_arrive},
      {"fewer rows missing start the retries again", fewer_missing},
      {"an early timer does nothing",
       {{R::Check{false, 0.0, 5}, Frames},
        {R::TimerFired{0, 0.0}, Idle},
        {R::Check{false, 0.0, 5}, Frames}}},
      {"a reset is idle", {{R::Check{false, 0.0, 5}, Frames}, {R::Reset{0.0}, Idle}}},
  };
  for (const Case& c : cases) {
    R retry;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      Step step = c.steps[i];
      if (auto* fired = std::get_if<R::TimerFired>(&step.input); fired && retry.wake_up)
        fired->generation = retry.wake_up->generation;
      const R::Result got = retry.step(step.input);
      ASSERT_EQ(std::visit(OutcomeOf{}, got), step.result) << c.name << " step " << i;
      if (const auto* wake = std::get_if<R::WakeAt>(&got)) {
        EXPECT_NEAR(wake->at, step.wake_at, 1e-12) << c.name << " step " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tarn
