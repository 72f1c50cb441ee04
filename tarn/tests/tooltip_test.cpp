/*
 * Checks when tooltips wait, show, fade and hide, and where they are drawn. The first tests drive
 * the timer step alone with hand-made targets and clocks. The fixture tests set up nodes, regions
 * and pointer state by hand and run the tooltip step of a pass, which reads them from the runtime
 * and leaves its results in the tooltip help, the display list and the wake deadlines. The last
 * tests commit real element trees and paint whole frames, so the regions and the pinned node come
 * from the paint walk. State carries over from one step to the next, so the order of the clocks
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn-motion/easing.h"
#include "tarn/el/el.h"
#include "tarn/el/extras.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/wake.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/paint/region_lookup.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using Phase = TooltipState::Phase;

// The source kind and the last field are the same for every target built here, so the timer cases
// differ only in the target kind and the path. An empty path goes with the kinds that name no
// element.
TooltipTarget target(TooltipTargetKind kind, std::string path = {}) {
  return {kind, std::move(path), TooltipKind::Element, 0};
}

// The timer over a sequence of frames: each hands it a target at a clock
// and checks the phase it leaves and the wake its hint machine asks for.
TEST(TooltipTimer, DelaysShowsAndHides) {
  // `wake` counts from the frame's own clock: a frame at 0.3 with a wake of 0.5 expects a deadline
  // at 0.8. An empty `wake` means that no deadline may be queued at all.
  struct Frame {
    TooltipTarget target;
    double clock;
    Phase phase;
    std::optional<double> wake;
  };
  // `delay` is the wait for a first tooltip; `second` replaces it when the target changes while a
  // tooltip is shown. With 0.5 and 0.1, a target that takes over at 0.6 shows at 0.7 and not at
  // 1.1.
  struct Case {
    const char* name;
    double delay;
    double second;
    std::vector<Frame> frames;
  };
  const TooltipTarget a = target(TooltipTargetKind::Show, "a");
  const TooltipTarget b = target(TooltipTargetKind::Show, "b");
  const TooltipTarget a_if = target(TooltipTargetKind::IfCurrent, "a");
  const TooltipTarget none = target(TooltipTargetKind::Nothing);
  const Case cases[] = {
      {"waits the delay, then shows",
       0.5,
       0.0,
       {{a, 0.0, Phase::Waiting, 0.5},
        {a, 0.3, Phase::Waiting, 0.2},
        {a, 0.5, Phase::Shown, {}},
        {a, 0.9, Phase::Shown, {}}}},
      {"another target restarts the wait",
       0.5,
       0.0,
       {{a, 0.0, Phase::Waiting, 0.5}, {b, 0.3, Phase::Waiting, 0.5}, {b, 0.8, Phase::Shown, {}}}},
      {"a target that follows a shown one waits the second duration",
       0.5,
       0.1,
       {{a, 0.0, Phase::Waiting, 0.5},
        {a, 0.5, Phase::Shown, {}},
        {b, 0.6, Phase::Waiting, 0.1},
        {b, 0.7, Phase::Shown, {}}}},
      {"nothing under the pointer hides at once",
       0.0,
       0.0,
       {{a, 0.0, Phase::Shown, {}}, {none, 0.1, Phase::Hidden, {}}}},
      {"a covered target keeps a shown tooltip but starts none",
       0.0,
       0.0,
       {{a_if, 0.0, Phase::Hidden, {}}, {a, 0.1, Phase::Shown, {}}, {a_if, 0.2, Phase::Shown, {}}}},
      {"a covered target stops a wait",
       0.5,
       0.0,
       {{a, 0.0, Phase::Waiting, 0.5}, {a_if, 0.2, Phase::Hidden, {}}}},
      {"a pinned tooltip shows without the delay",
       0.5,
       0.0,
       {{target(TooltipTargetKind::Pinned, "a"), 0.0, Phase::Shown, {}}}},
  };
  for (const Case& c : cases) {
    // Help and pointer live for one case and are shared by its frames, so each expected phase
    // depends on the frames before it, and no wait leaks into the next case.
    TooltipHelp help;
    PointerInput pointer;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      tooltip_timer_step(help, pointer, f.target, c.delay, c.second, f.clock, false);
      EXPECT_EQ(help.state.phase, f.phase) << c.name << ", frame " << i;
      EXPECT_EQ(pointer.delay_controller.state() == DelayState::Delaying, f.phase == Phase::Waiting)
          << c.name << ", frame " << i << ": the hint machine waits with the tooltip";
      std::vector<double> wakes;
      schedule_wake(pointer, f.clock, wakes);
      // The size is asserted, not just expected, because the next check reads the first element.
      // That check allows a small tolerance since sums such as 0.3 + 0.2 need not be exact in
      // floating point.
      ASSERT_EQ(wakes.size(), f.wake ? 1u : 0u) << c.name << ", frame " << i;
      if (f.wake) {
        EXPECT_NEAR(wakes[0], f.clock + *f.wake, 1e-9) << c.name << ", frame " << i;
      }
    }
  }
}

TEST(TooltipTimer, AHiddenTooltipFadesOutOnlyWithAFade) {
  for (const bool fade_out : {false, true}) {
    TooltipHelp help;
    PointerInput pointer;
    tooltip_timer_step(help, pointer, target(TooltipTargetKind::Show, "a"), 0.0, 0.0, 0.0,
                       fade_out);
    // The timer step is called alone here, so the test fills in the record of the shown tooltip
    // itself. When the target is lost, that record must turn up as the fading one, with its text
    // kept and its fade starting at the clock of the hiding step, 2.0.
    TooltipRecord shown;
    shown.text = "Copy";
    shown.opacity = 0.8f;
    help.current = shown;
    tooltip_timer_step(help, pointer, target(TooltipTargetKind::Outside), 0.0, 0.0, 2.0, fade_out);
    ASSERT_EQ(help.fading.has_value(), fade_out);
    if (fade_out) {
      EXPECT_EQ(help.fading->text, "Copy");
      EXPECT_EQ(help.fading->fade_start, 2.0);
    }
  }
}

TEST(WakeDeadlines, StaySortedAndHoldEachTimeOnce) {
  // The list must be sorted before the first insert. 2.0 goes between the two times, 3.0 is
  // already there, 0.5 goes to the front and the second 2.0 changes nothing, which leaves four
  // entries.
  std::vector<double> deadlines{1.0, 3.0};
  for (const double at : {2.0, 3.0, 0.5, 2.0})
    insert_wake_deadline(deadlines, at);
  EXPECT_EQ(deadlines, (std::vector<double>{0.5, 1.0, 2.0, 3.0}));
}

// Fades in over 0.2 s from a scale of 0.9 and out over 0.1 s.
input::TooltipStyle fading_style() {
  input::TooltipStyle style;
  style.fade_in = 0.2;
  style.fade_out = 0.1;
  style.start_scale = 0.9f;
  return style;
}

// A window of 400 × 300 at scale 1: a "copy" button with a tooltip drawn
// at (40, 50) over 80 × 20, and a "cover" box painted after it over its
// right end.
class TooltipFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
    // The root has to be added first, because the two nodes after it name their parent by index 0.
    test::add_node(*rt_, std::nullopt, "root");
    button_ = test::add_node(*rt_, 0, "copy");
    cover_ = test::add_node(*rt_, 0, "cover");
    Extras extras;
    // The literal is split because a hex escape takes in every hex digit that follows: the C of
    // Ctrl and the final C would otherwise become part of the \x1f before them. The separators
    // come out as spaces in the accessible text, "Copy Ctrl C".
    extras.tooltip =
        "Copy\x1f"
        "Ctrl\x1f"
        "C";
    rt_->tree.nodes[button_].extras = base::Rc<Extras>::make(std::move(extras));
    rt_->tree.nodes[button_].laid_rect = {40, 50, 120, 70};
    // The painted rect is an origin with a width and a height, while the regions below hold left,
    // top, right and bottom edges: 40 + 80 gives the right edge 120, and 50 + 20 the bottom edge
    // 70.
    test::paint(*rt_, button_, {40, 50, 80, 20});
    InputRegions& regions = rt_->paint.regions;
    regions.tooltip_regions = {{Vec4{40, 50, 120, 70}, id(button_), 1}};
    // A later entry lies above an earlier one, so the cover hides the button where they overlap,
    // from x 100 to 120. Tests that add regions choose the position in this list for that reason.
    regions.pointer_regions = {{id(button_), Vec4{40, 50, 120, 70}},
                               {id(cover_), Vec4{100, 40, 200, 100}}};
  }

  // Tests hold nodes by their index in the tree, but regions and presence name them by node id;
  // this converts from one to the other.
  [[nodiscard]] std::uint64_t id(std::uint32_t node) const { return rt_->tree.nodes[node].node_id; }

  // The pin stays until a test resets it, and it makes the tooltip show without a pointer and
  // without the delay.
  void pin() { rt_->paint.regions.pinned_tooltip = id(button_); }

  // One pass's tooltip step at `clock`: what it appended.
  std::size_t update_at(double clock) {
    rt_->motion.clock = clock;
    // Both lists are emptied before the step, so the returned count and the deadlines left
    // afterwards come from this step alone. A test that wants to see deadlines pile up has to call
    // `update_tooltip` directly.
    rt_->paint.display_list.instances.clear();
    rt_->timers.deadlines.clear();
    update_tooltip(paint_records(*rt_), rt_->pointer, rt_->warned_once);
    return rt_->paint.display_list.instances.size();
  }

  TooltipHelp& help() { return rt_->paint.tooltip_help; }

  std::unique_ptr<Runtime> rt_;
  std::uint32_t button_ = 0;
  std::uint32_t cover_ = 0;
};

TEST_F(TooltipFrame, WithoutAStyleAPinnedTooltipShowsWholeAtOnceAndGoesAtOnce) {
  pin();
  EXPECT_GT(update_at(1.0), 0u);
  ASSERT_TRUE(help().current);
  EXPECT_EQ(help().current->opacity, 1.0f);
  EXPECT_EQ(help().current->scale, 1.0f);
  EXPECT_EQ(help().current->accessible_text, "Copy Ctrl C");
  EXPECT_EQ(help().current->anchor, (std::array<float, 4>{40, 50, 120, 70}));
  // The anchor holds edges, but the bubble holds an origin and an extent, so index 2 is the
  // bubble's width.
  EXPECT_GT(help().current->bubble[2], 0.0f);
  EXPECT_TRUE(rt_->timers.deadlines.empty());

  rt_->paint.regions.pinned_tooltip.reset();
  EXPECT_EQ(update_at(1.1), 0u);
  EXPECT_FALSE(help().current);
  EXPECT_FALSE(help().fading) << "no fade-out without a style";
}

// The element's preferred side reaches the painter: the bubble lies on that
// side of the button (40, 50 to 120, 70); without one it goes below.
TEST_F(TooltipFrame, TheElementsSideChoosesWhereTheBubbleGoes) {
  struct Case {
    std::optional<TooltipSide> side;
    // A plain function pointer is enough because the lambdas capture nothing. The bubble's bottom
    // is `b[1] + b[3]`, so "above" means that this sum does not pass the button's top at 50.
    bool (*beside)(const std::array<float, 4>& bubble);
  };
  const Case cases[] = {
      {std::nullopt, [](const std::array<float, 4>& b) { return b[1] >= 70.0f; }},
      {TooltipSide::Below, [](const std::array<float, 4>& b) { return b[1] >= 70.0f; }},
      {TooltipSide::Above, [](const std::array<float, 4>& b) { return b[1] + b[3] <= 50.0f; }},
      // No room on the left of x 40: it flips to the right, still beside.
      {TooltipSide::Left,
       [](const std::array<float, 4>& b) { return b[0] >= 120.0f && b[1] < 70.0f; }},
      {TooltipSide::Right,
       [](const std::array<float, 4>& b) { return b[0] >= 120.0f && b[1] < 70.0f; }},
  };
  for (const Case& c : cases) {
    // The extras sit behind a shared handle, so the case changes a copy and puts it back in a new
    // handle.
    Extras extras = **rt_->tree.nodes[button_].extras;
    extras.tooltip_side = c.side;
    rt_->tree.nodes[button_].extras = base::Rc<Extras>::make(std::move(extras));
    pin();
    update_at(1.0);
    ASSERT_TRUE(help().current);
    // The record keeps the side that was asked for, not the one the bubble ended on: in the left
    // case it still says left although the bubble has flipped to the right.
    EXPECT_EQ(help().current->placement, c.side);
    EXPECT_TRUE(c.beside(help().current->bubble))
        << int(c.side.value_or(TooltipSide::Below)) << ": " << help().current->bubble[0] << ", "
        << help().current->bubble[1];
    // Unpinning and stepping once more hides the tooltip, so the next case shows a new one when
    // its clock goes back to 1.0.
    rt_->paint.regions.pinned_tooltip.reset();
    update_at(1.1);
  }
}

TEST_F(TooltipFrame, AStyledTooltipFadesInAndOutWithWakesWhileItFades) {
  pin();
  help().style = fading_style();
  update_at(1.0);
  ASSERT_TRUE(help().current);
  EXPECT_EQ(help().current->opacity, 0.0f);
  EXPECT_EQ(rt_->timers.deadlines, std::vector<double>{1.0}) << "the next frame follows at once";

  update_at(1.1);
  // At 1.1 the fade has run 0.1 of its 0.2 seconds, so the curve is sampled at 0.5. The eased
  // value is the opacity, and it also moves the scale from 0.9 towards 1.
  const float e = cubic_bezier_ease(0.0f, 0.0f, 0.58f, 1.0f, 0.5f)[0];
  EXPECT_FLOAT_EQ(help().current->opacity, e);
  EXPECT_FLOAT_EQ(help().current->scale, 0.9f + 0.1f * e);
  EXPECT_EQ(rt_->timers.deadlines, std::vector<double>{1.1});
  // This calls the step directly, since `update_at` would clear the deadlines first and hide a
  // duplicate.
  update_tooltip(paint_records(*rt_), rt_->pointer, rt_->warned_once);
  EXPECT_EQ(rt_->timers.deadlines, std::vector<double>{1.1}) << "the same wake is queued once";

  update_at(1.3);
  EXPECT_EQ(help().current->opacity, 1.0f);
  EXPECT_TRUE(rt_->timers.deadlines.empty()) << "faded in";

  rt_->paint.regions.pinned_tooltip.reset();
  // The fade-out starts at 1.35 and lasts 0.1 seconds: at 1.4 it is half over and still drawn, at
  // 1.5 it is past its end and nothing is appended.
  EXPECT_GT(update_at(1.35), 0u) << "the fading-out tooltip is drawn";
  EXPECT_FALSE(help().current);
  ASSERT_TRUE(help().fading);
  EXPECT_EQ(rt_->timers.deadlines, std::vector<double>{1.35});
  EXPECT_GT(update_at(1.4), 0u);
  ASSERT_TRUE(help().fading);
  EXPECT_EQ(help().fading->opacity, 1.0f) << "the record keeps the opacity it faded from";
  EXPECT_EQ(rt_->timers.deadlines, std::vector<double>{1.4});
  EXPECT_EQ(update_at(1.5), 0u);
  EXPECT_FALSE(help().fading) << "dropped once its fade is over";
}

TEST_F(TooltipFrame, ReducedMotionSkipsBothFades) {
  pin();
  help().style = fading_style();
  rt_->motion.reduced_motion = 1;
  update_at(1.0);
  ASSERT_TRUE(help().current);
  EXPECT_EQ(help().current->opacity, 1.0f);
  EXPECT_EQ(help().current->scale, 1.0f);
  rt_->paint.regions.pinned_tooltip.reset();
  EXPECT_EQ(update_at(1.05), 0u);
  EXPECT_FALSE(help().fading);
}

TEST_F(TooltipFrame, AnEmptyAnchorIsSkippedWithOneWarning) {
  pin();
  struct Case {
    const char* name;
    Rect drawn;
    bool drawn_tooltip;
  };
  // The cases run in order against one set of warnings. A drawn rect with some height still counts
  // as an anchor; only one without any extent is skipped. The second skip finds its path already
  // in the set, so the set ends with one entry.
  const Case cases[] = {
      {"no width, some height", {40, 50, 0, 10}, true},
      {"no extent at all", {0, 0, 0, 0}, false},
      {"again: no second warning", {0, 0, 0, 0}, false},
  };
  rt_->tree.nodes[button_].laid_rect = {0, 0, 0, 0};
  for (const Case& c : cases) {
    rt_->paint.painted[button_].rect = c.drawn;
    EXPECT_EQ(update_at(1.0) > 0, c.drawn_tooltip) << c.name;
  }
  EXPECT_EQ(rt_->warned_once.size(), 1u);
  EXPECT_TRUE(rt_->warned_once.contains({std::string(rt_->tree.nodes[button_].path), "<tooltip>"}));
}

TEST_F(TooltipFrame, AnOpenMenuKeepsAShownTooltipAndStartsNone) {
  pin();
  update_at(1.0);
  ASSERT_TRUE(help().current);
  rt_->paint.regions.pinned_tooltip.reset();
  // A request that is only waiting counts as a menu as much as an open one does, which is the
  // state tried further down.
  rt_->window.popup_menus.waiting.push_back(std::make_shared<PopupMenuRequest>());
  update_at(1.1);
  EXPECT_TRUE(help().current) << "the shown tooltip stays";
  rt_->window.popup_menus = PopupMenuQueue{};
  update_at(1.2);
  EXPECT_FALSE(help().current);
  rt_->window.popup_menus.open = std::make_shared<PopupMenuRequest>();
  rt_->pointer.state.position = Point{60, 60};
  update_at(1.3);
  // The 3.7 seconds since the last step are far longer than the default delay, so a wait begun at
  // 1.3 would have ended by now.
  update_at(5.0);
  EXPECT_FALSE(help().current) << "none starts, not even under the pointer";
}

TEST_F(TooltipFrame, TheFocusedElementShowsItsTooltipWhenTheStyleAsks) {
  rt_->focus_state.focus.focused_key = rt_->tree.nodes[button_].path;
  rt_->focus_state.focus.focus_visible = 1;
  update_at(1.0);
  EXPECT_FALSE(help().current) << "no style asks for focus tooltips";
  input::TooltipStyle focus;
  // Without a delay the very next step must show the tooltip, so no waiting frame is needed in
  // between.
  focus.show_delay = 0.0;
  focus.focus = true;
  help().style = focus;
  update_at(1.1);
  EXPECT_TRUE(help().current);
  rt_->tree.nodes[button_].semantics = base::Rc<Semantics>::make();
  rt_->tree.nodes[button_].semantics->make_mut().disabled = 1;
  update_at(1.2);
  EXPECT_FALSE(help().current) << "a disabled element shows none";
}

// The pointer over a frame sequence: where it is, whether it is held and
// whether input still finds it over its target, and what the tooltip does.
TEST_F(TooltipFrame, ThePointerChoosesTheTarget) {
  struct Frame {
    std::optional<Point> at;
    double clock;
    Phase phase;
    bool held = false;
    OverTarget over = OverTarget::No;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  // The first point is left of the cover, which starts at x 100; the second, at x 110, lies inside
  // both the button and the cover.
  const Point on_button{50, 60};
  const Point under_cover{110, 60};
  const Case cases[] = {
      {"no pointer position: nothing", {{std::nullopt, 0.0, Phase::Hidden}}},
      {"over the button: waits the default delay, then shows",
       {{on_button, 0.0, Phase::Waiting}, {on_button, 0.5, Phase::Shown}}},
      {"leaving the window hides it",
       {{on_button, 0.0, Phase::Waiting},
        {on_button, 0.5, Phase::Shown},
        {Point{400, 60}, 0.6, Phase::Hidden}}},
      {"where the cover lies over the button nothing starts",
       {{under_cover, 0.0, Phase::Hidden}, {under_cover, 1.0, Phase::Hidden}}},
      {"a shown tooltip stays when the pointer moves under the cover",
       {{on_button, 0.0, Phase::Waiting},
        {on_button, 0.5, Phase::Shown},
        {under_cover, 0.6, Phase::Shown}}},
      {"a held pointer starts nothing, but keeps what it shows",
       {{on_button, 0.0, Phase::Hidden, true},
        {on_button, 0.1, Phase::Waiting},
        {on_button, 0.6, Phase::Shown},
        {on_button, 0.7, Phase::Shown, true}}},
      {"over its target the current tooltip stays wherever the pointer is",
       {{on_button, 0.0, Phase::Waiting},
        {on_button, 0.5, Phase::Shown},
        {Point{300, 200}, 0.6, Phase::Shown, false, OverTarget::Yes},
        {Point{300, 200}, 0.7, Phase::Hidden}}},
  };
  for (const Case& c : cases) {
    // The cases share the fixture's runtime and each starts its clock at 0 again, so the tooltip
    // state and the hint machine are both reset; a wait or a shown tooltip left over would change
    // the first frame.
    help() = TooltipHelp{};
    rt_->pointer.delay_controller = DelayController{};
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      rt_->pointer.state.position = f.at;
      rt_->pointer.state.held = f.held;
      rt_->pointer.state.over_target = f.over;
      update_at(f.clock);
      EXPECT_EQ(help().state.phase, f.phase) << c.name << ", frame " << i;
      EXPECT_EQ(help().current.has_value(), f.phase == Phase::Shown) << c.name << ", frame " << i;
    }
  }
}

TEST_F(TooltipFrame, TooltipRegionsGiveWayToPointerRegionsAboveThem) {
  const std::uint32_t inner = test::add_node(*rt_, button_, "inner");
  rt_->paint.regions.pointer_regions.push_back({id(inner), Vec4{40, 50, 60, 70}});
  struct Case {
    Point at;
    // Three outcomes: empty when no tooltip region holds the point, false when one does but
    // another element lies above it there, true when the tooltip may start.
    std::optional<bool> valid;
  };
  const Case cases[] = {
      {{45, 55}, true},    // over the button's own child
      {{80, 55}, true},    // over the button alone
      {{110, 55}, false},  // under the cover painted after it
      {{200, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TooltipHit> hit = help_target_at(hit_records(*rt_), c.at);
    ASSERT_EQ(hit.has_value(), c.valid.has_value()) << c.at.x;
    if (hit) {
      EXPECT_EQ(hit->node, button_);
      EXPECT_EQ(hit->valid, *c.valid) << c.at.x;
    }
  }
  rt_->paint.regions.pointer_regions.push_back({999, Vec4{75, 50, 85, 60}});
  EXPECT_TRUE(help_target_at(hit_records(*rt_), Point{80, 55})->valid)
      << "a region above whose node is gone covers nothing";
  // The root is marked as leaving, not the button: a leaving ancestor is enough to take the
  // tooltip away.
  rt_->motion.presence[id(0)] = PresenceState::Exiting;
  EXPECT_FALSE(help_target_at(hit_records(*rt_), Point{80, 55})) << "a leaving node gives none";
}

// The help list: every tooltip region's text over the part of its element
// that nothing drawn above covers.
TEST_F(TooltipFrame, HelpListHoldsTheUncoveredPiecesOfEachTooltip) {
  const std::uint32_t inner = test::add_node(*rt_, button_, "inner");
  // The child's region goes in right after the button's, which keeps the cover last and so on top.
  rt_->paint.regions.pointer_regions.insert(rt_->paint.regions.pointer_regions.begin() + 1,
                                            {id(inner), Vec4{40, 50, 60, 70}});
  update_at(1.0);
  EXPECT_TRUE(help().help.empty()) << "off until asked for";
  help().help_list_on = true;
  update_at(1.0);
  ASSERT_EQ(help().help.size(), 1u);
  EXPECT_EQ(help().help[0].text, "Copy Ctrl C");
  EXPECT_EQ(help().help[0].rect, (std::array<float, 4>{40, 50, 100, 70}))
      << "the cover cuts the right; the element's own child does not";

  // The hole lies wholly inside the remaining piece, from 40, 50 to 100, 70, so it leaves a strip
  // on each of its four sides. One node may own several regions, as the cover does here.
  rt_->paint.regions.pointer_regions.push_back({id(cover_), Vec4{70, 55, 80, 60}});
  update_at(1.0);
  EXPECT_EQ(help().help.size(), 4u) << "a hole leaves the pieces above, below, left and right";

  help().style = input::TooltipStyle{};
  update_at(1.0);
  EXPECT_TRUE(help().help.empty()) << "not while a tooltip style is set";
}

constexpr Color kPanel{0.9f, 0.9f, 0.95f, 1};
constexpr Color kAccent{0.0f, 0.4f, 0.8f, 1};

El sized(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// The view ends with this call, so callers only paint the tree committed here. Nothing is painted
// yet: each test calls `paint_frame` itself.
std::unique_ptr<Runtime> committed(const std::function<El()>& tree) {
  auto rt = std::make_unique<Runtime>(320, 200, 1, 0, test::inter_text_context());
  test::FnView view(tree);
  test::commit(*rt, view);
  test::advance(*rt, 0.0);
  test::advance(*rt, 1.0);
  return rt;
}

// The first node with the key wins. A missing key fails the test without stopping it, and the
// index 0 returned then is the first node, so the caller's lookup still has something to read.
std::uint32_t index_of(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// A pass over a tree whose button's tooltip shows always: the walk pins
// it, and the tooltip lies over everything the pass drew.
TEST(TooltipPass, APinnedTooltipIsDrawnOnTopOfThePass) {
  auto rt = committed([] {
    return sized("root", 320, 200)
        .background(kPanel)
        .child(sized("copy", 80, 30)
                   .background(kAccent)
                   .tooltip("Copy\x1f"
                            "Ctrl\x1f"
                            "C")
                   .tooltip_always());
  });
  std::string made;
  for (SrgbColors frame : {SrgbColors::Off, SrgbColors::On}) {
    rt->paint.srgb_colors = frame;
    // The tooltip state starts afresh for each colour mode, so the second picture does not depend
    // on the first pass. Both go into one dump, in this order.
    rt->paint.tooltip_help = TooltipHelp{};
    paint_frame(*rt);
    ASSERT_TRUE(rt->paint.tooltip_help.current);
    EXPECT_EQ(rt->paint.regions.pinned_tooltip, rt->tree.nodes[index_of(*rt, "copy")].node_id);
    made += frame == SrgbColors::On ? "srgb\n" : "linear\n";
    made += dumps::dump(rt->paint.display_list.instances);
  }
  dumps::expect_dump("pass_tooltip", made);
}

// A steady second pass copies the subtree with the pinned button from the
// last frame; the copy keeps the button pinned, so its tooltip stays.
TEST(TooltipPass, AKeptSubtreeKeepsItsPinnedTooltip) {
  auto rt = committed([] {
    return sized("root", 320, 200)
        .child(
            sized("card", 200, 80)
                .background(kPanel)
                .child(sized("copy", 80, 30).background(kAccent).tooltip("Copy").tooltip_always()));
  });
  paint_frame(*rt);
  ASSERT_TRUE(rt->paint.tooltip_help.current);
  paint_frame(*rt);
  // Without this check the test could pass by painting everything again, which would prove nothing
  // about the copied subtree.
  EXPECT_GT(rt->paint.pass.keep.kept_nodes, 0u);
  EXPECT_EQ(rt->paint.regions.pinned_tooltip, rt->tree.nodes[index_of(*rt, "copy")].node_id);
  EXPECT_TRUE(rt->paint.tooltip_help.current);
}

// A link wrapped over two lines anchors its tooltip on the box around both
// of its pieces.
TEST(TooltipPass, AWrappedLinkAnchorsOnBothLines) {
  auto rt = committed([] {
    El label = el::text("See the manual pages here").width(Dimension::points(70));
    TextSpec& spec = label.text_mut();
    auto extras = base::Rc<TextExtras>::make();
    TextLink link;
    link.target = "https://manual";
    link.tooltip = "Opens the manual";
    // The end is exclusive: characters 8 to 19 are "manual pages", and the width of 70 points
    // breaks the line inside them.
    link.start = 8, link.end = 20;
    extras.make_mut().links.push_back(link);
    spec.extras = extras;
    return sized("root", 320, 200).child(std::move(label).key("label"));
  });
  paint_frame(*rt);
  const std::uint32_t label = index_of(*rt, "label");
  const Rect drawn = rt->paint.painted[label].rect;
  const std::vector<LinkSpanRect> spans =
      link_span_rects(rt->scroll.states, rt->metrics, rt->tree.nodes, label,
                      Vec4{drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height}, 1.0f);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_LT(spans[0].rect.w, spans[1].rect.w) << "the link's pieces lie on two lines";
  ASSERT_EQ(rt->paint.regions.tooltip_regions.size(), 2u);
  EXPECT_EQ(rt->paint.regions.tooltip_regions[1].kind, TooltipKind::Link);

  TooltipState& state = rt->paint.tooltip_help.state;
  // The state is set by hand as already shown for this link, so no delay has to pass. The pointer
  // then goes one point inside the first piece, which keeps that target current in the next pass.
  state.phase = Phase::Shown;
  state.since = rt->motion.clock;
  state.source = TooltipKind::Link;
  state.link = 0;
  state.key_path = rt->tree.nodes[label].path;
  rt->pointer.state.position = Point{spans[0].rect.x + 1, spans[0].rect.y + 1};
  paint_frame(*rt);
  ASSERT_TRUE(rt->paint.tooltip_help.current);
  const TooltipRecord& shown = *rt->paint.tooltip_help.current;
  EXPECT_EQ(shown.text, "Opens the manual");
  EXPECT_EQ(shown.placement, std::nullopt);
  // The left and right edges are the outermost of the two pieces, the top comes from the first
  // line and the bottom from the second, although the pointer is over the first piece only.
  EXPECT_EQ(shown.anchor,
            (std::array<float, 4>{std::min(spans[0].rect.x, spans[1].rect.x), spans[0].rect.y,
                                  std::max(spans[0].rect.z, spans[1].rect.z), spans[1].rect.w}));

  rt->paint.tooltip_help.help_list_on = true;
  paint_frame(*rt);
  const std::vector<HelpRecord>& help = rt->paint.tooltip_help.help;
  ASSERT_EQ(help.size(), 2u) << "the help list names the link over each of its pieces";
  for (std::size_t i = 0; i < help.size(); ++i) {
    EXPECT_EQ(help[i].text, "Opens the manual");
    const Vec4& piece = rt->paint.regions.tooltip_regions[i].rect;
    EXPECT_EQ(help[i].rect, (std::array<float, 4>{piece.x, piece.y, piece.z, piece.w}));
  }
}

}  // namespace
}  // namespace tarn
