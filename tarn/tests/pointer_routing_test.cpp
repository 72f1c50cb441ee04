/*
 * Sends pointer presses, moves and releases to a runtime and checks which element is hit, which
 * events are queued, how hover and focus follow, and what an open modal shuts out. No layout runs:
 * each scene adds its nodes, gives them handlers and records their rectangles by hand, and a
 * rectangle recorded later lies on top. The host calls leave events in `input.input_queue`, which
 * the tests read; only the menu scene also dispatches them. Times are passed in as plain numbers,
 * so delays and double presses need no waiting.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn-motion/store/store.h"
#include "tarn/runtime/commit/modal_scope.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/dispatch.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/interaction/drag_trace.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/turn.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;
using test::paint_hit;

// Ordered comparisons with NaN are false, so a point holding one cannot pass a test for lying
// inside a rectangle.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Sig>
SharedStateFn<Sig> noop() {
  // The tests need a handler to be present, not to do anything, since they look at what gets
  // queued. It is typed for an `int` state, which matters as soon as events are dispatched, as in
  // `MenuHoverScene`.
  return shared_typed_handler<Sig>([](int&) {});
}

void give_press(Runtime& rt, std::uint32_t index) {
  handlers_of(rt, index).on_press = noop<void(HandlerCx&)>();
}

Semantics& semantics_of(Runtime& rt, std::uint32_t index) {
  RetainedNode& node = rt.tree.nodes[index];
  // Made on first use only, so a second call on the same node keeps what the first one set.
  if (!node.semantics) node.semantics = base::Rc<Semantics>::make();
  return node.semantics->make_mut();
}

std::optional<std::string> key_of(const Runtime& rt, std::optional<std::uint32_t> index) {
  // Passing the empty case on lets a miss be compared with `std::nullopt` like any other result.
  if (!index) return std::nullopt;
  return rt.tree.nodes[*index].key;
}

// Buttons "a" (with a selectable label inside) and "b" overlapping it
// later in paint order, a handler-less decoration "deco" over "b", a
// disabled "c" over "d", and "turned", a square rotated by 45 degrees,
// drawn over its turned bounds and recorded, as paint does, where it lies
// before the turn.
struct HitScene {
  HitScene() : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    a = add_node(*rt, root, "a");
    label = add_node(*rt, a, "label");
    b = add_node(*rt, root, "b");
    deco = add_node(*rt, root, "deco");
    d = add_node(*rt, root, "d");
    c = add_node(*rt, root, "c");
    turned = add_node(*rt, root, "turned");
    // The label and "deco" are left out on purpose: one has to hand its press to "a", the other
    // has to let the pointer through.
    for (const std::uint32_t i : {a, b, c, d, turned})
      give_press(*rt, i);
    semantics_of(*rt, c).disabled = 1;
    TextSpec text;
    text.selectable = 1;
    rt->tree.nodes[label].text = base::Rc<TextSpec>::make(text);
    // These calls set the stacking. "a" spans x 10 to 60 and "b" x 50 to 100, so they share 50 to
    // 60 with "b" on top; "c" covers "d" exactly.
    paint_hit(*rt, a, Rect{10, 10, 50, 30});
    paint_hit(*rt, label, Rect{20, 15, 20, 10});
    paint_hit(*rt, b, Rect{50, 10, 50, 15});
    paint_hit(*rt, deco, Rect{80, 10, 20, 15});
    paint_hit(*rt, d, Rect{10, 100, 50, 30});
    paint_hit(*rt, c, Rect{10, 100, 50, 30});
    turn(Vec4{200, 100, 240, 140});
  }

  // `edges` are left, top, right and bottom. The square from (200, 100) to (240, 140) turns about
  // (220, 120), and its half diagonal of 20 × √2, about 28.3, makes the bounds reach from about
  // 191.7 to 248.3 across and 91.7 to 148.3 down.
  void turn(const Vec4& edges) {
    DisplayList& list = rt->paint.display_list;
    // The records are indexed by node, so the list must cover the whole tree before the rotation
    // is stored.
    list.records.resize(rt->tree.nodes.size());
    const Point pivot{(edges.x + edges.z) / 2, (edges.y + edges.w) / 2};
    const EffectiveTurn t =
        push_turn(list.turns, 0, std::numbers::pi_v<float> / 4, edges, pivot, kUnboundedClip);
    list.records[turned].rotation = t.index;
    const Vec4 bounds = rotated_rect_bounds(t.turn, edges);
    test::paint(*rt, turned, Rect{bounds.x, bounds.y, bounds.z - bounds.x, bounds.w - bounds.y});
    // The region keeps the edges from before the turn, so they cannot decide a hit alone: (220,
    // 95) lies above their top of 100, yet it is only 25 from the centre and inside the turned
    // square.
    rt->paint.regions.pointer_regions.push_back({rt->tree.nodes[turned].node_id, edges});
  }

  [[nodiscard]] HitCx hit() const { return hit_records(*rt); }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, a = 0, label = 0, b = 0, deco = 0, d = 0, c = 0, turned = 0;
};

TEST(HitTesting, TopmostElementAndPointerTarget) {
  struct Case {
    const char* name;
    Point p;
    std::optional<std::string> topmost;
    std::optional<std::string> target;
  };
  // Rectangles include their left and top edges and exclude the others: "a" is 50 wide from x =
  // 10, so 10 hits and 60 misses. In the corner case, (195, 95) is 25 left of and 25 above the
  // centre; the sum of 50 exceeds 28.3, so it is in the bounds but outside the turned square.
  const std::vector<Case> cases = {
      {"the left and top edges are inside", {10, 10}, "a", "a"},
      {"the right edge is outside", {60, 30}, std::nullopt, std::nullopt},
      {"the bottom edge is outside", {30, 40}, std::nullopt, std::nullopt},
      {"overlap goes to the later entry", {55, 15}, "b", "b"},
      {"a decoration lets the pointer through", {90, 15}, "b", "b"},
      {"a disabled button is passed over", {30, 110}, "d", "d"},
      {"a button's label hands the press to it", {25, 20}, "label", "a"},
      {"a rotated element is hit in its turned shape", {220, 95}, "turned", "turned"},
      {"but not in the corners of its bounds", {195, 95}, std::nullopt, std::nullopt},
      {"a NaN point hits nothing", {kNaN, kNaN}, std::nullopt, std::nullopt},
  };
  const HitScene s;
  for (const Case& c : cases) {
    // The two queries differ just on the label: its selectable text makes it the topmost hit,
    // while the press goes up to the button that holds it.
    EXPECT_EQ(key_of(*s.rt, topmost_hittable_at(s.hit(), c.p)), c.topmost) << c.name;
    EXPECT_EQ(key_of(*s.rt, pointer_target_at(s.hit(), c.p)), c.target) << c.name;
  }
}

TEST(HitTesting, ElementsOutsideTheModalScopeArePassedOver) {
  HitScene s;
  // One entry for each node, by node index, with 1 for nodes inside the scope. With "b" at 0, the
  // point in the overlap falls to "a" beneath it.
  std::vector<std::uint8_t> mask(s.rt->tree.nodes.size(), 1);
  mask[s.b] = 0;
  s.rt->modal.mask = mask;
  EXPECT_EQ(key_of(*s.rt, pointer_target_at(s.hit(), {55, 15})), "a")
      << "b lies on top but outside the scope";
}

TEST(HitTesting, LocalPointsTakeTheElementScaleOff) {
  HitScene s;
  s.rt->paint.scales.assign(s.rt->tree.nodes.size(), 1.0f);
  s.rt->paint.scales[s.a] = 2.0f;
  // "a" starts at (10, 10), so the point lies (20, 10) into it, and halving that for the scale of
  // 2 gives (10, 5).
  EXPECT_EQ(pointer_local_point(s.hit(), s.a, {30, 20}), (Point{10, 5}));
  s.rt->paint.scales[s.a] = 0.0f;
  const Point tiny = pointer_local_point(s.hit(), s.a, {11, 10});
  // The point is 1 unit in, and 1 / 0.0001 gives the 10000; the tolerance allows for rounding in
  // the float division.
  EXPECT_NEAR(tiny.x, 10000.0f, 1.0f) << "a zero scale divides by the least scale, not by zero";
  EXPECT_EQ(tiny.y, 0.0f);
}

TEST(HitTesting, TextBoxWrapperFocusesItsOnlyField) {
  HitScene s;
  RetainedNode& box = s.rt->tree.nodes[s.root];
  box.role = "textbox";
  const auto field = [&](std::uint32_t index) {
    semantics_of(*s.rt, index).edit_field = EditField{};
    semantics_of(*s.rt, index).behaviour_mut().focusable = 1;
  };
  field(s.d);
  EXPECT_EQ(press_focus_target(s.hit(), s.root), s.d);
  // The fields count wherever they lie below the wrapper, and a second one makes the choice
  // ambiguous, so no field is picked over the other.
  field(s.b);
  EXPECT_EQ(press_focus_target(s.hit(), s.root), std::nullopt) << "two fields: neither";
}

// Names of the queued pointer events, in order.
std::vector<std::string> pointer_events(const Runtime& rt) {
  // Kinds not named below, hover events among them, are dropped, so a sequence with moves can be
  // compared by its presses and drags alone.
  std::vector<std::string> out;
  for (const QueuedInput& q : rt.input.input_queue) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, input::Press>) out.push_back("press " + e.path);
          if constexpr (std::is_same_v<E, input::DoublePress>) out.push_back("double " + e.path);
          if constexpr (std::is_same_v<E, input::Dismiss>) out.push_back("dismiss " + e.path);
          if constexpr (std::is_same_v<E, input::Drag>)
            out.push_back("drag " + std::to_string(e.record.phase) + " " + e.path);
          if constexpr (std::is_same_v<E, input::DragStart>) out.push_back("drag out " + e.path);
          if constexpr (std::is_same_v<E, input::DragEnd>)
            out.push_back("drag end " + std::string(drag_outcome_name(e.outcome)) + " " + e.path);
        },
        q.event);
  }
  return out;
}

enum class RoutingStep : std::uint8_t { Press, Move, Release };
struct PointerStep {
  RoutingStep step;
  Point p;
  double at = 0.0;
};

// Only a move gets the hooks: that is where a drag-out starts, and its source has to read the
// application's state. Sequences without a drag-out can leave them null.
void run_steps(Runtime& rt, const std::vector<PointerStep>& steps, AppHooks* hooks = nullptr) {
  for (const PointerStep& s : steps) {
    switch (s.step) {
      case RoutingStep::Press:
        host_pointer_press(rt, s.p, s.at);
        break;
      case RoutingStep::Move:
        host_pointer_move(rt, s.p, s.at, hooks);
        break;
      case RoutingStep::Release:
        host_pointer_release(rt, s.p, s.at);
        break;
    }
  }
}

// "b" (0, 0, 100 × 40) takes presses and double presses, "drag" below it
// drags, "out" below that presses, drags and drags its text out of the
// window, "down" presses when the button goes down; "dialog" stands for
// an open modal with "b" outside its scope.
struct PressScene {
  PressScene() : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    b = add_node(*rt, root, "b");
    drag = add_node(*rt, root, "drag");
    out = add_node(*rt, root, "out");
    down = add_node(*rt, root, "down");
    // Never painted, so no point can land on it and a press anywhere counts as outside the dialog.
    dialog = add_node(*rt, root, "dialog");
    give_press(*rt, b);
    handlers_of(*rt, b).on_double_press = noop<void(HandlerCx&)>();
    handlers_of(*rt, drag).on_drag = noop<void(DragRecord&, HandlerCx&)>();
    give_press(*rt, out);
    handlers_of(*rt, out).on_drag = noop<void(DragRecord&, HandlerCx&)>();
    handlers_of(*rt, out).drag_out_source =
        shared_typed_handler<std::optional<DragOutPayload>()>([](std::string& text) {
          return DragOutPayload{{}, text, std::nullopt, std::nullopt};
        });
    give_press(*rt, down);
    handlers_of(*rt, down).press_on_down = 1;
    paint_hit(*rt, b, Rect{0, 0, 100, 40});
    paint_hit(*rt, drag, Rect{0, 50, 100, 40});
    paint_hit(*rt, out, Rect{0, 100, 100, 40});
    paint_hit(*rt, down, Rect{0, 150, 100, 40});
    // Set here so that the times in the cases have a known limit: presses 0.3 apart can pair up,
    // presses 1.0 apart cannot.
    rt->pointer.state.double_click_interval = 0.5;
    rt->pointer.drag_out_mode = true;
  }

  void open_modal(DismissMode mode) {
    handlers_of(*rt, dialog).dismiss = noop<void(HandlerCx&)>();
    handlers_of(*rt, dialog).dismiss_mode = mode;
    // Everything but the dialog is out of scope, "b" included, although "b" is still painted under
    // the pointer.
    std::vector<std::uint8_t> mask(rt->tree.nodes.size(), 0);
    mask[dialog] = 1;
    rt->modal.mask = mask;
    rt->modal.trap_root = dialog;
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, b = 0, drag = 0, out = 0, down = 0, dialog = 0;
};

TEST(PointerPress, SequencesQueueTheirEvents) {
  using enum RoutingStep;
  struct Case {
    const char* name;
    std::vector<PointerStep> steps;
    std::vector<std::string> events;
    // The count left after the last step: 2 after a double press, 1 after a press that started a
    // new count, and 0 once the pointer went 10 or more units away without a drag-out.
    std::uint32_t click_count = 0;
  };
  // The drag-out cases turn on the straight distance: (3, 3) is √18, about 4.24, and exceeds 4,
  // while (2, 3) is √13, about 3.61, and does not, so its release still counts as a press. In the
  // double press, the second release queues "double" in place of another "press".
  const std::vector<Case> cases = {
      {"a double press 3 units apart",
       {{Press, {10, 10}, 0.0},
        {Release, {10, 10}, 0.0},
        {Press, {13, 10}, 0.3},
        {Release, {13, 10}, 0.3}},
       {"press root/b", "double root/b"},
       2},
      {"5 units apart: two single presses",
       {{Press, {10, 10}, 0.0},
        {Release, {10, 10}, 0.0},
        {Press, {15, 10}, 0.3},
        {Release, {15, 10}, 0.3}},
       {"press root/b", "press root/b"},
       1},
      {"a moved click still presses",
       {{Press, {10, 10}, 0.0}, {Move, {20, 10}, 0.1}, {Release, {20, 10}, 0.1}},
       {"press root/b"},
       0},
      {"a release outside presses nothing",
       {{Press, {10, 10}, 0.0}, {Move, {150, 10}, 0.1}, {Release, {150, 10}, 0.1}},
       {},
       0},
      {"a NaN pointer from the window system reaches nothing",
       {{Move, {kNaN, 10}, 0.0}, {Press, {kNaN, kNaN}, 0.0}, {Release, {10, kNaN}, 0.0}},
       {},
       0},
      {"a drag goes down, moves and ends",
       {{Press, {10, 60}, 0.0}, {Move, {30, 60}, 0.1}, {Release, {30, 60}, 0.2}},
       {"drag 0 root/drag", "drag 1 root/drag", "drag 2 root/drag"},
       0},
      {"a drag-out starts past its threshold (3, 3 against 4)",
       {{Press, {10, 110}, 0.0}, {Move, {13, 113}, 0.1}, {Release, {13, 113}, 0.2}},
       {"drag out root/out"},
       1},
      {"but not within it (2, 3), and the element drags no steps of its own",
       {{Press, {10, 110}, 0.0}, {Move, {12, 113}, 0.1}, {Release, {12, 113}, 0.2}},
       {"press root/out"},
       1},
      {"a second drag-out cancels the pending one",
       {{Press, {10, 110}, 0.0},
        {Move, {20, 110}, 0.1},
        {Press, {10, 110}, 1.0},
        {Move, {20, 110}, 1.1}},
       {"drag out root/out", "drag end Cancelled root/out", "drag out root/out"},
       1},
      {"a press on down comes once, when the button goes down",
       {{Press, {10, 160}, 0.0}, {Release, {10, 160}, 0.1}},
       {"press root/down"},
       1},
  };
  std::string dragged = "dragged text";
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(dragged);
  for (const Case& c : cases) {
    // A new scene for each case, because queue, click count and pending drag-out would otherwise
    // carry over.
    PressScene s;
    run_steps(*s.rt, c.steps, &hooks);
    EXPECT_EQ(pointer_events(*s.rt), c.events) << c.name;
    EXPECT_EQ(s.rt->pointer.state.plain_clicks.count, c.click_count) << c.name;
  }
}

TEST(PointerPress, ADragOutKeepsWhatTheHostDrags) {
  PressScene s;
  std::string dragged = "dragged text";
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(dragged);
  // No release follows: the move of 20 units is enough to start the drag-out and to end the press.
  run_steps(*s.rt, {{RoutingStep::Press, {10, 110}, 0.0}, {RoutingStep::Move, {10, 130}, 0.1}},
            &hooks);
  const std::optional<DragOutRecord>& pending = s.rt->pointer.pending_drag_out;
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->path, "root/out");
  EXPECT_EQ(pending->payload.text, "dragged text");
  EXPECT_EQ(pending->visible, (Rect{0, 100, 100, 40}));
  // Where the button went down, not the (10, 130) at which the threshold was passed.
  EXPECT_EQ(pending->press_point, (Point{10, 110}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.rt->pointer.state.press))
      << "the press ended";

  PressScene quiet;
  // The source does answer with a payload, but one that holds nothing. It is refused like no
  // payload at all, although the pointer moves just as far as before.
  handlers_of(*quiet.rt, quiet.out).drag_out_source =
      shared_typed_handler<std::optional<DragOutPayload>()>(
          [](std::string&) { return std::optional<DragOutPayload>(DragOutPayload{}); });
  run_steps(*quiet.rt, {{RoutingStep::Press, {10, 110}, 0.0}, {RoutingStep::Move, {10, 130}, 0.1}},
            &hooks);
  EXPECT_FALSE(quiet.rt->pointer.pending_drag_out) << "nothing to drag starts nothing";
  EXPECT_TRUE(pointer_events(*quiet.rt).empty());
}

TEST(PointerPress, APressOutsideAnOpenModalOnlyDismissesIt) {
  const std::vector<std::pair<DismissMode, std::vector<std::string>>> cases = {
      {DismissMode::EscapeOrPressOutside, {"dismiss root/dialog"}},
      {DismissMode::EscapeOnly, {}},
  };
  for (const auto& [mode, events] : cases) {
    PressScene s;
    s.open_modal(mode);
    // The point lies on "b", which would take the press if no modal were open. In neither mode
    // does "b" get anything; the mode only decides whether the dialog is dismissed.
    run_steps(*s.rt, {{RoutingStep::Press, {10, 10}, 0.0}, {RoutingStep::Release, {10, 10}, 0.0}});
    EXPECT_EQ(pointer_events(*s.rt), events);
  }
}

TEST(PointerPress, PressCountsRestartAwayInTimeOrPlace) {
  struct Case {
    const char* name;
    std::string path;
    double at;
    Point p;
    std::uint32_t count;
  };
  // The rows form one sequence, each building on the press before it. Each restart breaks a single
  // condition: (8, 3) is 5 units from (3, 3) at an interval of 0.3, "y" differs only in its path,
  // and 1.6 comes 0.6 after 1.0, over the limit of 0.5.
  const std::vector<Case> cases = {
      {"first", "x", 0.0, {0, 0}, 1},        {"again, 3 units off", "x", 0.3, {3, 0}, 2},
      {"a third", "x", 0.6, {3, 3}, 3},      {"5 units away", "x", 0.9, {8, 3}, 1},
      {"another path", "y", 1.0, {8, 3}, 1}, {"too late", "y", 1.6, {8, 3}, 1},
  };
  // Shared by all rows on purpose; a new counter for each would answer 1 every time.
  PressCounter counter;
  for (const Case& c : cases)
    EXPECT_EQ(press_count_update(counter, c.path, c.at, c.p, 0.5), c.count) << c.name;
}

// "row" has a hover-change handler, "card" hover styling and a press
// fill.
struct HoverScene {
  explicit HoverScene(float delay_in = 0.0f) : rt(make_runtime()) {
    root = add_node(*rt, std::nullopt, "root");
    row = add_node(*rt, root, "row");
    card = add_node(*rt, root, "card");
    Handlers& h = handlers_of(*rt, row);
    h.on_hover_change = noop<void(bool, HandlerCx&)>();
    // Entry 0 delays the change to hovered. At the default of zero the change is queued during the
    // move itself.
    h.hover_delays[0] = delay_in;
    give_press(*rt, card);
    Decor decor;
    decor.hover_fill = Color{0, 0, 0, 0.1f};
    decor.press_fill = Color{0, 0, 0, 0.2f};
    rt->tree.nodes[card].decor = base::Rc<Decor>::make(decor);
    // The row ends at y = 20 and the card starts at y = 50, which leaves a gap where the pointer
    // is on neither, as at (10, 30).
    paint_hit(*rt, row, Rect{0, 0, 100, 20});
    paint_hit(*rt, card, Rect{0, 50, 100, 40});
  }

  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const QueuedInput& q : rt->input.input_queue)
      if (const auto* e = std::get_if<input::HoverChange>(&q.event))
        out.push_back(e->path + (e->hovered ? " on" : " off"));
    return out;
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, row = 0, card = 0;
};

TEST(Hover, ChainChangesComeAtOnceOrAfterTheDelay) {
  HoverScene plain;
  host_pointer_move(*plain.rt, {10, 10}, 0.0);
  host_pointer_move(*plain.rt, {10, 30}, 0.0);
  EXPECT_EQ(plain.changes(), (std::vector<std::string>{"root/row on", "root/row off"}));

  HoverScene delayed(0.3f);
  host_pointer_move(*delayed.rt, {10, 10}, 0.0);
  EXPECT_TRUE(delayed.changes().empty()) << "the delay has not passed";
  ASSERT_EQ(delayed.rt->timers.deadlines.size(), 1u) << "a wake for it";
  // The delay is held as a float, and 0.3f is not exactly 0.3, hence the tolerance here and the
  // small step past the deadline in the tick below.
  EXPECT_NEAR(delayed.rt->timers.deadlines[0], 0.3, 1e-6);
  // Called by hand in place of the wake; it reads the time it is given, so it must be at or past
  // the deadline to release the change.
  hover_delay_tick(delayed.rt->pointer.state, 0.3 + 1e-6, delayed.rt->input.input_queue);
  EXPECT_EQ(delayed.changes(), std::vector<std::string>{"root/row on"});
}

TEST(Hover, StylingFollowsThePointerAndThePress) {
  HoverScene s;
  Scene& scene = s.rt->motion.scene;
  const std::uint64_t id = s.rt->tree.nodes[s.card].node_id;
  // Takes the records anew on each call and answers whether the styling changed, so a second call
  // with nothing moved has to be false.
  const auto style = [&] {
    const HoverCx hover = hover_records(*s.rt);
    return update_hover({hover.state, hover.hit, hover.focus}, scene);
  };
  EXPECT_FALSE(style()) << "nothing hovered";
  host_pointer_move(*s.rt, {10, 60}, 0.0);
  EXPECT_TRUE(style());
  EXPECT_EQ(s.rt->pointer.state.hover_shown, std::vector<std::uint64_t>{id});
  EXPECT_FALSE(style()) << "unchanged";
  host_pointer_press(*s.rt, {10, 60}, 0.0);
  EXPECT_TRUE(style());
  EXPECT_EQ(s.rt->pointer.state.press_shown, std::vector<std::uint64_t>{id});
  // The card ends at x = 100, so the pointer is off it while the button is still down. The press
  // is kept, which is why coming back lights the press fill again without a new press.
  host_pointer_move(*s.rt, {150, 60}, 0.1);
  EXPECT_TRUE(style()) << "dragged off the card: press and hover fade";
  EXPECT_TRUE(s.rt->pointer.state.press_shown.empty());
  EXPECT_TRUE(s.rt->pointer.state.hover_shown.empty());
  host_pointer_move(*s.rt, {10, 60}, 0.2);
  EXPECT_TRUE(style());
  EXPECT_EQ(s.rt->pointer.state.press_shown, std::vector<std::uint64_t>{id}) << "back on it";
}

// Focus that shows lights the hover of the element holding it and of the
// elements it lies in, wherever the pointer is: the card lights with the
// pointer on the row, though the styling pass skips the nodes the pointer
// is outside of, and a move on the row finds nothing stale.
TEST(Hover, ShownFocusLightsTheElementsItLiesIn) {
  HoverScene s;
  const std::uint32_t label = add_node(*s.rt, s.card, "label");
  paint_hit(*s.rt, label, Rect{10, 60, 20, 10});
  const std::uint64_t id = s.rt->tree.nodes[s.card].node_id;
  const std::vector<std::uint64_t>& shown = s.rt->pointer.state.hover_shown;
  const auto style = [&] {
    const HoverCx hover = hover_records(*s.rt);
    return update_hover({hover.state, hover.hit, hover.focus}, s.rt->motion.scene);
  };
  FocusRecord& focus = s.rt->focus_state.focus;
  host_pointer_move(*s.rt, {10, 10}, 0.0);
  // Holding focus is not enough by itself: the card lights only once `focus_visible` is set as
  // well.
  focus.focused_key = "root/card/label";
  EXPECT_FALSE(style()) << "focus does not show";
  focus.focus_visible = 1;
  EXPECT_TRUE(style());
  // Just the card is listed, since the label that holds the focus has no hover styling of its own.
  EXPECT_EQ(shown, std::vector<std::uint64_t>{id});
  host_pointer_move(*s.rt, {20, 10}, 0.1);
  EXPECT_FALSE(s.rt->pointer.state.hover_styling_due) << "the card stays lit";
  // The row holds the focus now but has no hover fill, so the card goes out and nothing takes its
  // place.
  focus.focused_key = "root/row";
  EXPECT_TRUE(style()) << "focus left the card";
  EXPECT_TRUE(shown.empty());
}

std::vector<std::string> hover_targets(const Runtime& rt) {
  std::vector<std::string> out;
  for (const QueuedInput& q : rt.input.input_queue)
    if (const auto* e = std::get_if<input::Hover>(&q.event)) out.push_back(e->path);
  return out;
}

// "row" slides down by 20 points under a pointer resting at (10, 30): the
// hover waits for the slide to end, then the row takes it once; a pointer
// that moves while something slides is followed at once.
TEST(Hover, ARowSlidingUnderARestingPointerTakesTheHoverWhenItStops) {
  HoverScene s;
  Runtime& rt = *s.rt;
  MotionStore& store = rt.motion.scene.store();
  const std::uint64_t row = rt.tree.nodes[s.row].node_id;
  host_pointer_move(rt, {10, 30}, 0.0);
  ASSERT_TRUE(s.changes().empty());
  // Gives the offset a value to start from, so the next call has a way to travel from 0 to 20; the
  // assertion after it makes sure the row really is moving.
  store.set_scalar(row, prop::kOffset, ValueKind::Geometry, 0);
  store.animate_or_set_scalar(row, prop::kOffset, ValueKind::Geometry, 20,
                              MotionRequest::spring(0.3f, 0));
  ASSERT_TRUE(element_moving(hover_records(rt).hit, s.row));
  // Nothing repaints here, so the row's region, the first one recorded, is moved by hand to y 20
  // to 40. The pointer at (10, 30) is then inside it without having moved.
  rt.paint.regions.pointer_regions[0].rect = Vec4{0, 20, 100, 40};
  hover_target_update(hover_records(rt));
  EXPECT_TRUE(s.changes().empty()) << "the row still slides";
  EXPECT_TRUE(hover_targets(rt).empty());
  EXPECT_EQ(rt.pointer.state.hover_freeze, HoverFreeze::Waiting);

  // Puts the offset at its end value, which stops the motion and lifts the wait.
  store.set_scalar(row, prop::kOffset, ValueKind::Geometry, 20);
  ASSERT_FALSE(layout_motion_live(hover_records(rt).hit));
  hover_target_update(hover_records(rt));
  // Run twice to prove that an unchanged target queues nothing more.
  hover_target_update(hover_records(rt));
  EXPECT_EQ(s.changes(), std::vector<std::string>{"root/row on"}) << "one change, once";
  EXPECT_EQ(hover_targets(rt), std::vector<std::string>{"root/row"});

  HoverScene moved;
  MotionStore& other = moved.rt->motion.scene.store();
  const std::uint64_t moving_row = moved.rt->tree.nodes[moved.row].node_id;
  other.set_scalar(moving_row, prop::kOffset, ValueKind::Geometry, 0);
  other.animate_or_set_scalar(moving_row, prop::kOffset, ValueKind::Geometry, 20,
                              MotionRequest::spring(0.3f, 0));
  ASSERT_TRUE(layout_motion_live(hover_records(*moved.rt).hit));
  // The same slide is under way, but this time the pointer itself moves, so the hover is taken at
  // once instead of waiting.
  host_pointer_move(*moved.rt, {10, 10}, 0.0);
  EXPECT_EQ(moved.changes(), std::vector<std::string>{"root/row on"}) << "the pointer moved";
  EXPECT_EQ(moved.rt->pointer.state.hover_freeze, HoverFreeze::Following);
}

// A menu of two kit items "a" and "b" above a plain button and a field.
struct MenuHoverScene {
  MenuHoverScene() : rt(make_runtime()), hooks(testing::ScriptedHooks::of(state)) {
    root = add_node(*rt, std::nullopt, "root");
    const std::uint32_t menu = add_node(*rt, root, "menu");
    rt->tree.nodes[menu].role = "menu";
    semantics_of(*rt, menu).behaviour_mut().focus_group = 1;
    a = item(menu, "a", Rect{0, 0, 100, 20});
    b = item(menu, "b", Rect{0, 20, 100, 20});
    plain = add_node(*rt, root, "plain");
    give_press(*rt, plain);
    semantics_of(*rt, plain).behaviour_mut().focusable = 1;
    field = add_node(*rt, root, "field");
    semantics_of(*rt, field).behaviour_mut().focusable = 1;
    semantics_of(*rt, field).edit_field.emplace();
    for (const std::uint32_t i : {root, menu, plain, field})
      rt->tree.nodes[i].size = Point{100, 20};
    paint_hit(*rt, plain, Rect{0, 100, 100, 20});
    paint_hit(*rt, field, Rect{0, 150, 100, 20});
  }

  std::uint32_t item(std::uint32_t menu, std::string key, Rect rect) {
    const std::uint32_t i = add_node(*rt, menu, std::move(key));
    give_press(*rt, i);
    Behaviour& b = semantics_of(*rt, i).behaviour_mut();
    b.focusable = 1;
    // Together with the menu around it, this sets the items apart from "plain", which is focusable
    // and pressable too but takes no focus from the pointer.
    b.marker_value = std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.1f};
    rt->tree.nodes[i].size = Point{rect.width, rect.height};
    paint_hit(*rt, i, rect);
    return i;
  }

  // Moves the pointer and delivers what the move queued; answers the
  // hover focus moves it queued ("-" for none).
  std::vector<std::string> move(Point p) {
    host_pointer_move(*rt, p, 0.0);
    std::vector<std::string> focus_moves;
    // The queue is emptied before anything is dispatched, so events queued by a dispatch wait for
    // the next call and cannot disturb this loop.
    for (QueuedInput& q : std::exchange(rt->input.input_queue, {})) {
      // The path must be copied out first, because the event is moved into the dispatch right
      // after.
      if (const auto* e = std::get_if<input::HoverFocus>(&q.event))
        focus_moves.push_back(e->path.value_or("-"));
      dispatch_input_event(dispatch_entry_records(*rt), hooks, std::move(q.event), frame);
    }
    return focus_moves;
  }

  // Declared before `hooks`, which are made over it, and an `int` to match the state that the
  // `noop` handlers take.
  int state = 0;
  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
  HandlerCx frame;
  std::uint32_t root = 0, a = 0, b = 0, plain = 0, field = 0;
};

TEST(Hover, AKitItemUnderThePointerTakesFocusWithItsRing) {
  MenuHoverScene s;
  const FocusRecord& focus = s.rt->focus_state.focus;
  EXPECT_EQ(s.move({10, 10}), std::vector<std::string>{"root/menu/a"});
  EXPECT_EQ(focus.focused_key, "root/menu/a");
  EXPECT_TRUE(focus_shown(focus)) << "the hovered item shows its ring";
  EXPECT_TRUE(s.move({20, 12}).empty()) << "the same item: nothing new";
  EXPECT_EQ(s.move({10, 30}), std::vector<std::string>{"root/menu/b"});
  // The event is queued without a path: it takes the ring away and leaves the focused key as it
  // was.
  EXPECT_EQ(s.move({10, 110}), std::vector<std::string>{"-"}) << "a button is no kit item";
  EXPECT_EQ(focus.focused_key, "root/menu/b") << "focus stays, only its ring goes";
  EXPECT_FALSE(focus_shown(focus));
  EXPECT_TRUE(s.move({10, 200}).empty()) << "no ring left to take";

  // A field that holds focus keeps it for typing.
  focus_set(focus_move_records(*s.rt), std::string(s.rt->tree.nodes[s.field].path), false);
  // The same move gave "a" the focus at the start of the test, so only the focused field can be
  // holding it back.
  EXPECT_TRUE(s.move({10, 10}).empty());
  EXPECT_EQ(focus.focused_key, "root/field");
}

// Tree: frame > (caption, content > (opener, popup > item, first, dialog >
// field)); the popup is anchored to the field but mounted before the
// dialog, and "first" is a modal earlier in tree order.
TEST(ModalScope, TrapsAllButTheModalWhatLiesAboveAnchoredPopupsAndTheCaption) {
  auto rt = make_runtime();
  const auto frame = add_node(*rt, std::nullopt, "tarn-frame");
  add_node(*rt, frame, "tarn-caption");
  const auto content = add_node(*rt, frame, "content");
  add_node(*rt, content, "opener");
  const auto popup = add_node(*rt, content, "popup");
  add_node(*rt, popup, "item");
  const auto first = add_node(*rt, content, "first");
  const auto dialog = add_node(*rt, content, "dialog");
  add_node(*rt, dialog, "field");
  Extras extras;
  // Names the field by key. This anchor is what brings the popup into the dialog's scope, since in
  // the tree the two are mere siblings.
  extras.anchor = AnchorSpec{.key = "field"};
  rt->tree.nodes[popup].extras = base::Rc<Extras>::make(extras);
  EXPECT_FALSE(modal_scope(rt->tree, rt->motion, rt->paint)) << "nothing modal";

  semantics_of(*rt, first).behaviour_mut().modal = 1;
  semantics_of(*rt, dialog).behaviour_mut().modal = 1;
  const std::optional<ModalScope> scope = modal_scope(rt->tree, rt->motion, rt->paint);
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->root, dialog) << "the later modal";
  // In the order the nodes were added: the caption, the popup with its item, and the dialog with
  // its field are in. The frame, the content, the opener and the earlier modal are out, although
  // the frame and the content hold the dialog.
  const std::vector<std::uint8_t> expected = {0, 1, 0, 0, 1, 1, 0, 1, 1};
  EXPECT_EQ(scope->mask, expected);
  store_modal_scope(rt->modal, scope);
  EXPECT_EQ(rt->modal.trap_root, dialog);

  // The node stays in the tree and stays marked modal; only its presence record goes, and the
  // scope falls back to the earlier modal.
  rt->motion.presence.erase(rt->tree.nodes[dialog].node_id);
  EXPECT_EQ(modal_scope(rt->tree, rt->motion, rt->paint)->root, first)
      << "a modal not yet in the scene makes no scope";
}

}  // namespace
}  // namespace tarn
