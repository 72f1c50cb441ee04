// Scroll offsets and their motions, and the wheel and button entries of the
// window host, seen through the records and through whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/key_up_pairing.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using namespace phase_event;

// The variant a phase holds, by name, for tables.
std::string motion_name(const ScrollPhase& p) {
  // The index comes from the variant, so this order must match the order of the motion
  // alternatives: a phase holding a GlidePlan reads entry 0, an idle one entry 1. An alternative
  // added to the variant needs its name at the same place here, or the lookup gives a wrong name
  // or reads past the array.
  constexpr const char* kNames[] = {"glide", "idle", "pinned", "momentum", "spring"};
  return kNames[p.motion.index()];
}

// Runs scroll_phase_step once per row on a copy of the starting phase, then compares the returned
// answer, the motion left in the variant and the four marks. A row therefore also shows what an
// event leaves alone, such as SetScrolling{false} keeping the scrolled mark.
TEST(ScrollPhaseStep, EventsSetTheMarksAndTheMotion) {
  struct Case {
    const char* name;
    ScrollPhase before;
    ScrollPhaseEvent event;
    std::string motion;
    std::array<bool, 4> marks;  // moved, scrolling, scrolled, growth latch
    // What scroll_phase_step returns. TakeScrolled on a phase whose scrolled mark is set is the
    // one row that expects true; it hands the mark out and clears it in the same step.
    bool answer = false;
  };
  const ScrollPhase idle;
  ScrollPhase moved;
  moved.moved = true;
  ScrollPhase scrolled;
  scrolled.scrolled = true;
  ScrollPhase pinned;
  pinned.motion = ScrollPhase::Pinned{};
  // The two momentum speeds lie on either side of the limit that LatchGrowth and EndStep test: 40
  // counts as moving even with the moved mark clear, while 0.5 does not let growth latch.
  ScrollPhase fast;
  fast.motion = ScrollPhase::Momentum{40.0f};
  ScrollPhase slow;
  slow.motion = ScrollPhase::Momentum{0.5f};
  ScrollPhase gliding;
  gliding.motion = GlidePlan{.to = 100.0, .duration = 0.2};
  // Rows with empty braces expect all four marks false, since aggregate initialization zeroes the
  // array. EndStep carries a sideways speed: 2.0 marks an idle phase as scrolling and scrolled,
  // while 1.0 leaves it at rest. LatchGrowth keeps the moved mark, whereas EndStep turns it into
  // scrolling and scrolled.
  const std::vector<Case> cases = {
      {"moved", idle, Moved{}, "idle", {true, false, false, false}},
      {"scrolled", idle, Scrolled{}, "idle", {false, true, true, false}},
      {"set scrolling", moved, SetScrolling{true}, "idle", {false, true, true, false}},
      {"set not scrolling", scrolled, SetScrolling{false}, "idle", {false, false, true, false}},
      {"stop scrolling", scrolled, StopScrolling{}, "idle", {false, false, true, false}},
      {"latch growth after a move", moved, LatchGrowth{true}, "idle", {true, false, false, true}},
      {"latch growth in fast momentum",
       fast,
       LatchGrowth{true},
       "momentum",
       {false, false, false, true}},
      {"no latch without a move",
       slow,
       LatchGrowth{true},
       "momentum",
       {false, false, false, false}},
      {"end step after a move", moved, EndStep{0.0f}, "idle", {false, true, true, false}},
      {"end step in fast momentum", fast, EndStep{0.0f}, "momentum", {false, true, true, false}},
      {"end step with a sideways fling", idle, EndStep{2.0f}, "idle", {false, true, true, false}},
      {"end step at rest", idle, EndStep{1.0f}, "idle", {false, false, false, false}},
      {"take scrolled", scrolled, TakeScrolled{}, "idle", {false, false, false, false}, true},
      {"take nothing", idle, TakeScrolled{}, "idle", {false, false, false, false}, false},
      {"halt a glide", gliding, Halt{}, "idle", {}},
      {"halt keeps a pin", pinned, Halt{}, "pinned", {}},
      {"release a pin", pinned, Release{}, "idle", {}},
      {"pin", gliding, Pin{}, "pinned", {}},
      {"unpin", pinned, Unpin{}, "idle", {}},
      {"unpin leaves a glide", gliding, Unpin{}, "glide", {}},
  };
  for (const Case& c : cases) {
    ScrollPhase p = c.before;
    EXPECT_EQ(scroll_phase_step(p, c.event), c.answer) << c.name;
    EXPECT_EQ(motion_name(p), c.motion) << c.name;
    // The extra parentheses keep the macro from taking the commas of the braced list as separators
    // between its own arguments.
    EXPECT_EQ((std::array<bool, 4>{p.moved, p.scrolling, p.scrolled, p.growth_latch}), c.marks)
        << c.name;
  }
  // The end mark lives beside the variant, not inside one of its alternatives, so replacing the
  // motion with Pinned must not lose the 120 set just before.
  ScrollPhase marked;
  scroll_phase_step(marked, SetEndMark{120.0});
  scroll_phase_step(marked, Pin{});
  EXPECT_EQ(marked.end_mark, 120.0) << "a change of variant keeps the end mark";
}

TEST(ScrollGlide, DurationsFromRestAndRetargetsThatKeepTheSpeed) {
  struct Case {
    double device_pixels;
    double scale;
    double duration;
  };
  // The last row travels 150 points at scale 2, which is again 300 device pixels, and expects the
  // same 0.15 s as the second row. The duration goes by device pixels, not by points.
  const std::vector<Case> cases = {
      {100.0, 1.0, 0.2}, {300.0, 1.0, 0.15}, {600.0, 1.0, 0.1}, {300.0, 2.0, 0.15}};
  for (const Case& c : cases) {
    GlidePlan plan;
    // The target is given in points, so the distance in device pixels is divided by the scale here
    // and scroll_glide multiplies it back.
    const GlideRun run = scroll_glide(plan, c.device_pixels / c.scale, c.scale);
    EXPECT_TRUE(run.running) << c.device_pixels;
    EXPECT_NEAR(run.duration, c.duration, 1e-9) << c.device_pixels;
    EXPECT_TRUE(plan.fresh);
  }

  // 0.004 points at scale 2 are 0.008 device pixels, below the limit. No glide runs, yet the
  // plan's value is already the target, so a caller can use it without a special case.
  GlidePlan near;
  EXPECT_FALSE(scroll_glide(near, 0.004, 2.0).running) << "under 0.01 device pixels away";
  EXPECT_EQ(glide_value(near), 0.004);

  // Stops the first glide 0.08 s into its 0.2 s, while it still has speed, then moves the target
  // from 100 to 200. Value and velocity have to be read before the second scroll_glide, because
  // that call rewrites the plan in place.
  GlidePlan plan;
  scroll_glide(plan, 100.0, 1.0);
  plan.elapsed = 0.08;
  const double speed = glide_velocity(plan).velocity;
  const double at = glide_value(plan);
  // With a speed of zero the tolerance of 2 percent below would shrink to nothing and the
  // comparison would say nothing about a glide in motion.
  ASSERT_GT(speed, 0.0);
  const GlideRun run = scroll_glide(plan, 200.0, 1.0);
  ASSERT_TRUE(run.running);
  EXPECT_EQ(plan.from, at) << "the new curve starts where the content is";
  EXPECT_NEAR(glide_velocity(plan).velocity, speed, speed * 0.02) << "and at the speed it had";
  EXPECT_NE(plan.curve[1], 0.0f);
}

TEST(ScrollGlide, SnapsToDevicePixelsAndToTheEnd) {
  struct Case {
    double x, maximum, scale, snapped;
  };
  // Offsets round to whole device pixels and stay between 0 and the maximum. At scale 2, 10.3
  // points are 20.6 device pixels, which round to 21 and give 10.5 points; at scale 1 the same
  // offset gives 10. Likewise 99.4 at scale 2 becomes 198.8, then 199, then 99.5, while 130 is
  // held at the maximum of 100.
  const std::vector<Case> cases = {
      {10.3, 100.0, 1.0, 10.0},  {10.3, 100.0, 2.0, 10.5}, {-0.4, 100.0, 1.0, 0.0},
      {99.6, 100.0, 1.0, 100.0}, {99.2, 100.0, 1.0, 99.0}, {130.0, 100.0, 1.0, 100.0},
      {99.4, 100.0, 2.0, 99.5},  {-3.0, 100.0, 1.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(snap_offset(c.x, c.maximum, c.scale), c.snapped) << c.x << " at " << c.scale;
}

// The windows here keep no application state; the handlers still name this type because they are
// typed on the state of their window.
struct NoWheelState {};

// Row height in points. Expected offsets are worked out from it: 300 points are 15 rows, and a 400
// point column shows 20 of them.
constexpr float kWheelRow = 20.0f;

El sized_box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// A column `height` points high scrolling `rows` rows of 20 points.
El scroller(std::string key, int rows, float height, ScrollSetting mode = ScrollSetting::Scrolls) {
  // With the default mode the list just scrolls; FollowsEnd makes it pin itself once it is at its
  // end.
  El column = El{}.key(std::move(key)).column().height(Dimension::points(height)).scroll_vertical();
  column.semantics_mut().scroll = mode;
  // A shrink factor of zero keeps the rows at full height. In a column of fixed height, flex
  // layout could otherwise squeeze them until they fit, and there would be nothing to scroll.
  for (int i = 0; i < rows; ++i)
    column = std::move(column).child(
        sized_box("row-" + std::to_string(i), 200, kWheelRow).flex_shrink(0.0f));
  return column;
}

// A window whose view the test gives, driven frame by frame.
struct WheelApp : test::ClockedWindow<NoWheelState> {
  // Called again for each view, so a test can change what it captures by reference and see the
  // change after the next commit.
  std::function<El()> view;

  // The hook has to be in place before show(), which produces the first frame; tests read measured
  // scroll extents right after construction. The hook captures this, so the app must stay at the
  // address where it was built.
  explicit WheelApp(std::function<El()> v) : view(std::move(v)) {
    hooks.on_view = [this] { return view(); };
    show();
  }

  // Goes through the host's entry for notched wheels, with the time of the scripted clock.
  // Negative values scroll toward the end. The default point lies over the lists that tests place
  // at the window's top left.
  void notches(float dy, Point at = {100, 100}) {
    host_wheel_notches(*rt, at, WheelNotches{.dy = dy}, script.now);
  }
  // Builds the record itself with a pixel delta, as a touchpad would report it, so no conversion
  // from notches takes place: -10 moves the content 10 points toward the end.
  void pixels(float dy, Point at = {100, 100}) {
    handle_wheel(
        wheel_records(*rt),
        WheelRecord{.dy = dy, .x = at.x, .y = at.y, .delta_kind = WheelRecord::DeltaKind::Pixels},
        script.now);
  }

  // Goes from key to node index to node id to the stored scroll state. The result of find is
  // dereferenced unchecked, so the key must belong to a scroll container that has already been
  // through a frame.
  ScrollState& scroll(std::string_view key) {
    return *rt->scroll.states.find(rt->tree.nodes[index_of(key)].node_id);
  }
};

// Follows a wheel step through the whole chain: the notches set a glide's target, the frames move
// the offset, and the paint shows the rows moved, all without calling the view again.
TEST(WheelFrames, ThreeNotchesGlideThreeHundredPointsWithoutAView) {
  WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
  ScrollState& s = app.scroll("list");
  EXPECT_EQ(s.y_max, 100 * kWheelRow - 400) << "the frame measured the content";
  // Taken after construction, so the view call of the first frame is not counted against the
  // scrolling.
  const int views = app.hooks.view_calls;
  for (int i = 0; i < 3; ++i)
    app.notches(-1.0f);
  EXPECT_EQ(s.y, 0.0) << "the notches only plan a glide";
  std::vector<double> offsets;
  // Collects an offset after each frame that asks for another. The cap of 120 ends the loop even
  // if a glide never comes to rest.
  for (int i = 0; i < 120 && app.frame(); ++i)
    offsets.push_back(s.y);
  ASSERT_GE(offsets.size(), 3u);
  EXPECT_TRUE(std::ranges::is_sorted(offsets));
  // The middle sample has to lie strictly between start and target, which a jump in a single frame
  // would not satisfy.
  EXPECT_GT(offsets[offsets.size() / 2], 0.0) << "the offset moved over several frames";
  EXPECT_LT(offsets[offsets.size() / 2], 300.0);
  EXPECT_EQ(s.y, 300.0) << "three notches of 100 points add up on the glide's target";
  EXPECT_TRUE(s.phase.is<ScrollPhase::Idle>());
  EXPECT_EQ(app.hooks.view_calls, views) << "scrolling asked no view";
  // Row 15 starts at 15 * 20 = 300 points in the content, so an offset of 300 puts it at 0 in the
  // window.
  const Rect row = app.rt->paint.painted[app.index_of("row-15")].rect;
  EXPECT_EQ(row.y, 0.0f) << "row 15 is drawn at the top";
}

// The extent a container scrolls over is its children's, found again
// whenever the list changes: rows a commit adds or takes away, rows that
// hold boxes of their own (not children of the list) reaching further down.
TEST(WheelFrames, TheExtentFollowsTheRowsEachCommitLeaves) {
  struct Case {
    int rows;
    bool nested;
    double y_max;
  };
  // With 40 rows the extent is 800 - 400 = 400. Rows holding a box reach 40 points below
  // themselves, yet 25 of them still give 100, the same as 25 plain rows. Ten rows fill only 200
  // of the 400 points; the -200 here is raised to 0 in the comparison, since an extent is not
  // negative.
  const std::vector<Case> cases = {
      {40, false, 40 * kWheelRow - 400},
      {60, true, 60 * kWheelRow - 400},
      {25, false, 25 * kWheelRow - 400},
      {25, true, 25 * kWheelRow - 400},
      {10, false, -200.0},
      {50, false, 50 * kWheelRow - 400},
  };
  // The view reads the case through this pointer, which must be set before the app is built,
  // because building it already calls the view.
  const Case* shown = &cases.front();
  WheelApp app([&] {
    El list = scroller("list", shown->rows, 400);
    // The replacement column keeps the key "list", so the later lookup by key finds it whichever
    // form the commit left.
    if (shown->nested) {
      El column = El{}.key("list").column().height(Dimension::points(400)).scroll_vertical();
      for (int i = 0; i < shown->rows; ++i) {
        column = std::move(column).child(sized_box("row-" + std::to_string(i), 200, kWheelRow)
                                             .flex_shrink(0.0f)
                                             .child(sized_box("inner", 100, 3 * kWheelRow)));
      }
      list = std::move(column);
    }
    return El{}.child(std::move(list));
  });
  for (const Case& c : cases) {
    shown = &c;
    // Changing the captured pointer is invisible to the runtime. The dirty flag is what makes the
    // next frame commit and call the view with the new case.
    app.rt->commit.dirty = 1;
    app.frame();
    EXPECT_EQ(app.scroll("list").y_max, std::max(c.y_max, 0.0))
        << c.rows << " rows" << (c.nested ? ", each holding a box" : "");
  }
}

// A commit of urgency 3 stops a running glide where it stands, and the list
// stays there; a plain commit lets the glide run on to its target.
TEST(WheelFrames, AnUrgentCommitHaltsARunningGlideWhereItStands) {
  struct Case {
    std::uint8_t urgency;
    bool halts;
  };
  // Urgency 2 is the highest value tried that lets the glide continue, so together with 3 the rows
  // fix where halting begins.
  for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
    WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
    ScrollState& s = app.scroll("list");
    for (int i = 0; i < 3; ++i)
      app.notches(-1.0f);
    // Four frames bring the glide under way. The assertions that follow make sure it is neither
    // unstarted nor finished, as otherwise halting it would show nothing.
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(app.frame());
    ASSERT_TRUE(s.phase.is<GlidePlan>());
    ASSERT_GT(s.y, 0.0);
    ASSERT_LT(s.y, 300.0);
    // The urgency is set together with the dirty flag, before the frame, so that the commit in
    // that frame is the one that carries it.
    app.rt->pending.urgency = c.urgency;
    app.rt->commit.dirty = 1;
    (void)app.frame();
    // Read after the commit's frame and before settling. If the glide went on in a later frame,
    // the offset would differ from this value.
    const double after_commit = s.y;
    app.settle();
    if (c.halts) {
      EXPECT_TRUE(s.phase.is<ScrollPhase::Idle>());
      EXPECT_EQ(s.y, after_commit) << "the glide stopped in the commit's frame";
      EXPECT_LT(s.y, 300.0);
      // Row 0 begins at the content's start, so its painted position is the offset with its sign
      // turned. This ties the paint to the scroll state rather than checking the state alone.
      EXPECT_EQ(app.rt->paint.painted[app.index_of("row-0")].rect.y,
                -static_cast<float>(after_commit))
          << "and the list is drawn where it stopped";
    } else {
      EXPECT_EQ(s.y, 300.0) << "urgency " << int{c.urgency};
    }
  }
}

// While the glide runs, the frame loop names the scroll as its reason to
// go on; once it ends, nothing.
TEST(WheelFrames, AGlideIsTheReasonFramesGoOnUntilItEnds) {
  WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
  app.notches(-1.0f);
  ASSERT_TRUE(app.frame());
  ASSERT_TRUE(app.frame());
  // Tests the single bit, so other reasons may be present at the same time; after settling, the
  // whole set has to be empty.
  EXPECT_NE(app.rt->frame_state.live_reasons & 0x4, 0) << "motion: a scroll";
  app.settle();
  EXPECT_EQ(app.rt->frame_state.live_reasons, 0);
}

// A strip `width` points wide scrolling `items` items of 60 points sideways.
El strip(std::string key, int items, float width) {
  // The strip itself does not shrink either, so a column holding it along with a tall list cannot
  // squeeze its 50 points of height.
  El row = El{}.key(std::move(key))
               .row()
               .width(Dimension::points(width))
               .height(Dimension::points(50))
               .flex_shrink(0.0f)
               .scroll_horizontal();
  for (int i = 0; i < items; ++i)
    row = std::move(row).child(sized_box("item-" + std::to_string(i), 60, 50).flex_shrink(0.0f));
  return row;
}

// Has a horizontal and a vertical container in one window, and checks that a step reaches the one
// that scrolls along the step's axis under the pointer and leaves the other where it was.
TEST(WheelFrames, SidewaysStepsScrollAHorizontalStrip) {
  WheelApp app([] {
    return El{}.column().child(strip("strip", 10, 200)).child(scroller("list", 100, 400));
  });
  ScrollState& s = app.scroll("strip");
  // Ten items of 60 points make 600, less the 200 that are visible: 400 points to scroll.
  EXPECT_EQ(s.x_max, 10 * 60 - 200) << "the frame measured the strip";
  EXPECT_EQ(s.y_max, 0.0) << "it does not scroll down";
  // Inside the strip's 50 points of height. The default point at y 100 lies below it, over the
  // list.
  const Point over_strip{100, 25};
  // Shift turns the wheel sideways: three notches toward the end.
  for (int i = 0; i < 3; ++i)
    host_wheel_notches(*app.rt, over_strip, WheelNotches{.dy = -1.0f, .shift = true},
                       app.script.now);
  EXPECT_EQ(s.x, 0.0) << "the notches only plan a glide";
  EXPECT_TRUE(app.frame());
  app.settle();
  EXPECT_EQ(s.x, 300.0) << "three notches of the vertical wheel's hundred points";
  // Item 6 starts at 6 * 60 = 360 points; scrolled by 300 it is drawn at 60.
  EXPECT_EQ(app.rt->paint.painted[app.index_of("item-6")].rect.x, 60.0f) << "drawn scrolled";
  EXPECT_EQ(app.scroll("list").y, 0.0) << "the list below stays";
  // A touchpad's sideways pixels move at once, toward the start when positive.
  handle_wheel(wheel_records(*app.rt),
               WheelRecord{.dx = 30.0f,
                           .x = over_strip.x,
                           .y = over_strip.y,
                           .delta_kind = WheelRecord::DeltaKind::Pixels},
               app.script.now);
  // 300 less the 30 pixels of the step, with no frame in between, so the move did not wait for a
  // glide.
  EXPECT_EQ(s.x, 270.0);
  app.settle();
  // A mostly downward step over the strip has no vertical container there.
  app.pixels(-40.0f, over_strip);
  // The downward step is neither turned sideways for the strip nor passed to the list beside it,
  // because the list is not under the pointer.
  EXPECT_EQ(s.x, 270.0);
  EXPECT_EQ(app.scroll("list").y, 0.0);
  app.settle();
  app.notches(-1.0f, {100, 100});
  app.settle();
  EXPECT_EQ(app.scroll("list").y, 100.0) << "the list still takes the wheel";
  EXPECT_EQ(s.x, 270.0);
}

// Applies one step of 0.1 s to an offset and motion set by hand. The list has 30 rows in 400
// points, so its offsets run from 0 to 200.
TEST(ScrollOffsetsStep, MotionsAdvanceAndStopAtTheEnds) {
  struct Case {
    const char* name;
    ScrollSetting mode;
    ScrollPhase::Motion motion;
    double y;
    double y_after;  // NaN: only the direction is checked, by `live`
    std::string motion_after;
    bool live;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The share of speed left after 0.1 s of decay, about 0.8186. Coasting adds (1 - e) * 500 /
  // 2.002, about 45.31 points, so the momentum row goes from 50 to about 95.31.
  const double e = std::exp(-2.002 * 0.1);
  // Momentum that hits an end lands on it and turns idle but still answers true for that step,
  // while slow momentum stops in place and answers false. A list following its end pins at 199.7,
  // within half a point of 200, without moving in that step; one already pinned jumps from 120 to
  // 200.
  const std::vector<Case> cases = {
      {"slow momentum stops in place", ScrollSetting::Scrolls, ScrollPhase::Momentum{1.0f}, 50.0,
       50.0, "idle", false},
      {"momentum coasts", ScrollSetting::Scrolls, ScrollPhase::Momentum{500.0f}, 50.0,
       50.0 + (1.0 - e) * 500.0 / 2.002, "momentum", true},
      {"momentum past the end stops there", ScrollSetting::Scrolls, ScrollPhase::Momentum{5000.0f},
       190.0, 200.0, "idle", true},
      {"momentum past the start", ScrollSetting::Scrolls, ScrollPhase::Momentum{-5000.0f}, 10.0,
       0.0, "idle", true},
      {"pinned follows the end", ScrollSetting::FollowsEnd, ScrollPhase::Pinned{}, 120.0, 200.0,
       "pinned", false},
      {"near the end pins", ScrollSetting::FollowsEnd, ScrollPhase::Idle{}, 199.7, 199.7, "pinned",
       false},
      {"spring toward a target", ScrollSetting::Scrolls,
       ScrollPhase::Spring{.target = 100.0, .velocity = 0.0f}, 0.0, nan, "spring", true},
      {"spring past the end settles", ScrollSetting::Scrolls,
       ScrollPhase::Spring{.target = 900.0, .velocity = 0.0f}, 200.0, 200.0, "idle", false},
      {"offsets beyond the end are clamped", ScrollSetting::Scrolls, ScrollPhase::Idle{}, 500.0,
       200.0, "idle", false},
  };
  for (const Case& c : cases) {
    WheelApp app([&] { return El{}.child(scroller("list", 30, 400, c.mode)); });
    ScrollState& s = app.scroll("list");
    // Written straight into the state after the first frame has measured the extent, so the step
    // starts from exactly this offset and motion with no wheel input involved.
    s.y = c.y;
    s.phase.motion = c.motion;
    EXPECT_EQ(scroll_offsets_step(scroll_records(*app.rt), 0.1f, true), c.live) << c.name;
    // A comparison with NaN fails, so the spring row is kept out of it; its motion and returned
    // value are still checked.
    if (!std::isnan(c.y_after)) {
      EXPECT_NEAR(s.y, c.y_after, 1e-6) << c.name;
    }
    EXPECT_EQ(motion_name(s.phase), c.motion_after) << c.name;
  }
}

TEST(WheelFrames, NotchesStopAtTheEndsAndAStickToEndListPins) {
  struct Case {
    const char* name;
    ScrollSetting mode;
    std::vector<float> notches;
    double y;
    std::string motion;
  };
  // The maximum is 30 * 20 - 400 = 200. Ten notches ask for 1000 points and end at 200; three ask
  // for 300 and end there as well, pinned if the list follows its end. Two down and one up, all
  // before a frame runs, leave a target of 200 - 100 = 100.
  const std::vector<Case> cases = {
      {"up at the start", ScrollSetting::Scrolls, {1.0f}, 0.0, "idle"},
      {"past the end", ScrollSetting::Scrolls, {-5.0f, -5.0f}, 200.0, "idle"},
      {"stick to end", ScrollSetting::FollowsEnd, {-3.0f}, 200.0, "pinned"},
      {"down and back", ScrollSetting::Scrolls, {-2.0f, 1.0f}, 100.0, "idle"},
  };
  for (const Case& c : cases) {
    WheelApp app([&] { return El{}.child(scroller("list", 30, 400, c.mode)); });
    ScrollState& s = app.scroll("list");
    for (float n : c.notches)
      app.notches(n);
    app.settle();
    EXPECT_EQ(s.y, c.y) << c.name;
    EXPECT_EQ(motion_name(s.phase), c.motion) << c.name;
  }
}

TEST(WheelFrames, StepsThatAreNoFiniteMoveAreDropped) {
  WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Covers a delta that is not a number, an infinite one, and a finite delta at a position that is
  // not a number. Each is refused with false.
  for (const WheelRecord& r :
       {WheelRecord{.dy = nan, .x = 100, .y = 100}, WheelRecord{.dy = -inf, .x = 100, .y = 100},
        WheelRecord{.dy = -10, .x = nan, .y = 100}}) {
    EXPECT_FALSE(handle_wheel(wheel_records(*app.rt), r, app.script.now));
  }
  // Settling shows that no glide was left behind by a refused step; the offset alone would not
  // move until frames ran.
  app.settle();
  EXPECT_EQ(app.scroll("list").y, 0.0);
}

// The offset is read without running a frame, so the full 100 points must have been applied within
// the wheel call itself, with no glide planned.
TEST(WheelFrames, ReducedMotionMovesAtOnce) {
  WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
  app.rt->motion.reduced_motion = 1;
  app.notches(-1.0f);
  EXPECT_EQ(app.scroll("list").y, 100.0);
}

TEST(WheelLatches, StepsApartBeginNewLatches) {
  struct Case {
    const char* name;
    double gap;
    bool same;
  };
  // A gap of 0.05 s continues the latch and 0.11 s already starts a new one, so the limit lies
  // between the two.
  const std::vector<Case> cases = {
      {"0.05 s apart", 0.05, true}, {"0.2 s apart", 0.2, false}, {"0.11 s apart", 0.11, false}};
  for (const Case& c : cases) {
    WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
    app.notches(-1.0f);
    // Copied as a value, because the next step may overwrite the latch in place.
    const std::uint32_t first = app.rt->pointer.wheel_latch.id;
    app.script.advance(c.gap);
    app.notches(-1.0f);
    EXPECT_EQ(app.rt->pointer.wheel_latch.id == first, c.same) << c.name;
  }
}

TEST(WheelLatches, SmoothWheelsStaySmoothForHalfASecond) {
  WheelApp app([] { return El{}.child(scroller("list", 100, 400)); });
  // A reference into the runtime, so the later checks see the mode as each step leaves it.
  WheelLatch& latch = app.rt->pointer.wheel_latch;
  app.pixels(-10.0f);
  EXPECT_EQ(latch.mode, WheelLatch::Mode::Smooth);
  app.script.advance(0.3);
  app.notches(-1.0f);
  // The 10 points of the pixel step plus 100 of the notch, read before a frame runs. A glide would
  // still show 10 here.
  EXPECT_EQ(app.scroll("list").y, 110.0) << "a whole-line step of a smooth wheel moves at once";
  // This time the gap is longer than half a second, so the notch is taken as that of a notched
  // wheel and plans a glide.
  app.script.advance(0.6);
  app.notches(-1.0f);
  EXPECT_EQ(latch.mode, WheelLatch::Mode::Notched);
  EXPECT_TRUE(app.scroll("list").phase.is<GlidePlan>());
}

// An outer column scrolling a header and an inner list already at its end.
El nested() {
  // The inner list holds 400 points of rows in 200, so it scrolls by at most 200. The outer column
  // holds 200 + 600 = 800 points in 400 and still has room when the inner list is at its end. The
  // inner list covers the top 200 points, so the points used by the test lie over it.
  El outer = El{}.key("outer").column().height(Dimension::points(400)).scroll_vertical();
  outer = std::move(outer).child(scroller("inner", 20, 200).flex_shrink(0.0f));
  for (int i = 0; i < 30; ++i)
    outer = std::move(outer).child(
        sized_box("below-" + std::to_string(i), 200, kWheelRow).flex_shrink(0.0f));
  return El{}.child(std::move(outer));
}

TEST(WheelLatches, TheScrollLatchHoldsAListAtItsEndForHalfASecond) {
  WheelApp app(nested);
  // Ten points short of the end, so the first step of 10 reaches it exactly and leaves nothing
  // over for the outer column.
  app.scroll("inner").y = 190.0;
  app.pixels(-10.0f);
  EXPECT_EQ(app.scroll("inner").y, 200.0) << "the inner list takes the step and latches";
  struct Step {
    double after;
    Point at;
    double outer;
  };
  // Each time counts from the step before it. The second row comes 0.6 s after the inner list
  // first latched and is still held, so a step taken at the end renews the latch. In the last row
  // no time passes, and distance alone ends the latch: the new walk passes the inner list, which
  // is at its end, and moves the outer column from 10 to 20.
  const std::vector<Step> steps = {
      {0.3, {100, 100}, 0.0},   // latched: the list at its end takes it, nothing moves
      {0.3, {100, 109}, 0.0},   // still within 10 units
      {0.6, {100, 100}, 10.0},  // the latch ran out: the outer column scrolls
      {0.0, {100, 150}, 20.0},  // 10 units away a new walk finds it again
  };
  for (const Step& s : steps) {
    app.script.advance(s.after);
    app.pixels(-10.0f, s.at);
    EXPECT_EQ(app.scroll("outer").y, s.outer) << s.after << " s later at " << s.at.y;
    EXPECT_EQ(app.scroll("inner").y, 200.0);
  }
}

// A plain function rather than a lambda, so that its instances can be stored as function pointers
// in the table of cases.
template <class Kind>
bool is(const InputEvent& event) {
  return std::holds_alternative<Kind>(event);
}

TEST(HostButtons, SecondaryAndMiddlePressesNeedAReleaseOnTheSameElement) {
  struct Case {
    const char* name;
    PointerButton button;
    Point release;
    // The kind of the queued event; none: nothing is queued.
    bool (*kind)(const InputEvent&) = nullptr;
  };
  // The elements cover 100 by 100 points, one at the origin and one starting at y 200. A release
  // at (150, 150) is outside both, and (20, 220) is on the disabled one.
  const std::vector<Case> cases = {
      {"secondary", PointerButton::Secondary, {20, 20}, is<input::SecondaryPress>},
      {"middle", PointerButton::Middle, {20, 20}, is<input::MiddlePress>},
      {"released elsewhere", PointerButton::Secondary, {150, 150}},
      {"back button", PointerButton::Back, {20, 20}},
      {"on a disabled element", PointerButton::Middle, {20, 220}},
  };
  for (const Case& c : cases) {
    WheelApp app([] {
      El take = sized_box("take", 100, 100).absolute_at(0, 0);
      take.handlers_mut().on_secondary_press =
          shared_typed_handler<void(const Point&, HandlerCx&)>([](NoWheelState&) {});
      take.handlers_mut().on_middle_press =
          shared_typed_handler<void(HandlerCx&)>([](NoWheelState&) {});
      El off = sized_box("off", 100, 100).absolute_at(0, 200).disabled(true);
      // The disabled element gets the very same middle handler, so the handler's absence cannot be
      // what keeps its press from being queued.
      off.handlers_mut().on_middle_press = take.handlers_mut().on_middle_press;
      return sized_box("root", 400, 600).child(std::move(take)).child(std::move(off));
    });
    // A case that releases below y 200 also presses there, which puts both ends on the disabled
    // element. The others press at (20, 20) on the enabled one.
    const Point press = c.release.y > 200 ? c.release : Point{20, 20};
    host_button_press(*app.rt, press, c.button, 0, app.script.now);
    host_button_release(*app.rt, c.release, c.button, app.script.now);
    // No frame runs after the release, so the events are still waiting in the queue and can be
    // looked at directly.
    const auto& queue = app.rt->input.input_queue;
    const bool queued = std::ranges::any_of(
        queue, [&](const QueuedInput& q) { return c.kind != nullptr && c.kind(q.event); });
    EXPECT_EQ(queued, c.kind != nullptr) << c.name;
    // The record of the press must be gone after the release in every case, including those that
    // queue nothing, or it could be paired with a later release.
    EXPECT_FALSE(app.rt->pointer.button_press) << c.name;
  }
}

// The pointer over a list inside a scroll container, both taking wheel
// steps as the test says.
struct WheelTakers {
  // The handlers hold a reference to this struct, so a test can flip the answer between steps
  // without a new view. The struct must outlive the window, which is why tests declare it first.
  bool list_takes = false;
  int list_calls = 0;
  int box_calls = 0;
  std::vector<double> magnified;  // the amounts magnify gestures brought
};

El wheel_takers(WheelTakers& t) {
  // The returned bool tells the delivery whether the handler took the step. The list answers as
  // the test has set it, while the box around it takes whatever reaches it.
  El list = sized_box("list", 200, 100)
                .flex_shrink(0.0f)
                .on_wheel([&t](NoWheelState&, const WheelRecord&, HandlerCx&) {
                  ++t.list_calls;
                  return t.list_takes;
                });
  El column =
      scroller("box", 30, 400).on_wheel([&t](NoWheelState&, const WheelRecord&, HandlerCx&) {
        ++t.box_calls;
        return true;
      });
  return El{}.child(std::move(column).child(std::move(list)));
}

template <class Kind>
bool queued_kind(const Runtime& rt) {
  return std::ranges::any_of(rt.input.input_queue,
                             [](const QueuedInput& q) { return is<Kind>(q.event); });
}

TEST(WheelDelivery, TheFirstTakerHoldsTheSequence) {
  WheelTakers t;
  WheelApp app([&t] { return wheel_takers(t); });
  // The list follows the container's 600 points of rows.
  app.scroll("box").y = 300.0;
  app.settle();
  // The content is 600 points of rows plus the list's 100, so 300 is the largest offset in a 400
  // point box. There the list is drawn from 300 to 400, and y 350 is over it.
  const Point over_list{100, 350};
  ASSERT_EQ(app.scroll("box").y, 300.0);
  app.notches(-1.0f, over_list);
  ASSERT_TRUE(queued_kind<input::Wheel>(*app.rt)) << "the step waits for the dispatch";
  app.frame();
  EXPECT_EQ(t.list_calls, 1) << "the list was asked first and declined";
  EXPECT_EQ(t.box_calls, 1) << "the container took the step";
  EXPECT_EQ(app.scroll("box").y, 300.0) << "a step a handler took scrolls nothing";

  // The list would now take the step, but the sequence already belongs to the box, so the list is
  // not even asked.
  t.list_takes = true;
  app.notches(-1.0f, over_list);
  app.frame();
  EXPECT_EQ(t.list_calls, 1) << "the sequence stays with the container";
  EXPECT_EQ(t.box_calls, 2);

  // A pause of half a second ends the sequence; the next step begins again at the innermost
  // element, which takes it this time, so the box's count stays at 2.
  app.script.advance(0.5);
  app.notches(-1.0f, over_list);
  app.frame();
  EXPECT_EQ(t.list_calls, 2) << "a new sequence starts at the list";
  EXPECT_EQ(t.box_calls, 2);
}

TEST(WheelDelivery, CtrlWheelMagnifiesWhatTakesIt) {
  struct Case {
    const char* name;
    Point at;
    std::vector<double> magnified;
    bool scrolled;
  };
  // The zoom box covers y 100 to 200 above the list. At y 150 a notch with ctrl held brings it one
  // amount of 0.5 and the list stays; at y 20 the pointer is over the list alone, which scrolls.
  const std::vector<Case> cases = {
      {"over an element with on_magnify", {100, 150}, {0.5}, false},
      {"elsewhere it stays a wheel step", {100, 20}, {}, true},
  };
  for (const Case& c : cases) {
    WheelTakers t;
    WheelApp app([&t] {
      El zoom = sized_box("zoom", 200, 100)
                    .absolute_at(0, 100)
                    .on_magnify([&t](NoWheelState&, const GestureRecord& g, HandlerCx&) {
                      t.magnified.push_back(g.amount);
                    });
      return El{}.child(scroller("list", 30, 400)).child(std::move(zoom));
    });
    host_wheel_notches(*app.rt, c.at, WheelNotches{.dy = -1.0f, .ctrl = true}, app.script.now);
    // No element here has a wheel handler, so neither case may leave a wheel event to dispatch:
    // the step becomes a magnify gesture or scrolls directly.
    EXPECT_FALSE(queued_kind<input::Wheel>(*app.rt)) << c.name;
    app.settle();
    EXPECT_EQ(t.magnified, c.magnified) << c.name;
    EXPECT_EQ(app.scroll("list").y > 0.0, c.scrolled) << c.name;
  }
}

TEST(HostButtons, ExtraButtonsReachTheElementsWhoseMaskNamesThem) {
  struct Case {
    const char* name;
    PointerButton button;
    std::optional<std::string> path_key;  // the pressed element's key
  };
  // The point lies in both elements. The inner mask names the back button and the outer one the
  // forward button, so forward passes the inner element by and lands on its parent. Neither mask
  // names the third button.
  const std::vector<Case> cases = {
      {"back on the element that takes it", PointerButton::Back, "inner"},
      {"forward passes to the parent", PointerButton::Forward, "outer"},
      {"other reaches nothing", PointerButton::Other, std::nullopt},
  };
  for (const Case& c : cases) {
    WheelApp app([] {
      El inner =
          sized_box("inner", 100, 100).extra_buttons(kExtraBack).on_press([](NoWheelState&) {});
      El outer =
          sized_box("outer", 300, 300).extra_buttons(kExtraForward).on_press([](NoWheelState&) {});
      return El{}.child(std::move(outer).child(std::move(inner)));
    });
    host_button_press(*app.rt, {20, 20}, c.button, 7, app.script.now);
    host_button_release(*app.rt, {20, 20}, c.button, app.script.now);
    const auto& queue = app.rt->input.input_queue;
    const auto press = std::ranges::find_if(
        queue, [](const QueuedInput& q) { return std::holds_alternative<input::Press>(q.event); });
    // An assertion, because the iterator is dereferenced below and must not be the end of the
    // queue.
    ASSERT_EQ(press != queue.end(), c.path_key.has_value()) << c.name;
    if (!c.path_key) continue;
    const input::Press& p = std::get<input::Press>(press->event);
    EXPECT_EQ(p.path, app.rt->tree.nodes[app.index_of(*c.path_key)].path) << c.name;
    EXPECT_EQ(p.button, c.button) << c.name;
    // The id given at the press, 7, has to arrive unchanged in the queued event.
    EXPECT_EQ(p.button_id, 7) << c.name;
  }
}

// Key releases through the window host's key entry, as presses come.
struct KeyUps {
  std::vector<std::string> seen;  // "<key of the taker> <key>"
};

El key_up_fields(KeyUps& k) {
  // The returned handler outlives this call, so it holds the name by value; the log is held by
  // reference and has to outlive the window.
  const auto taker = [&k](std::string name) {
    return [&k, name](NoWheelState&, const KeyEvent& e, HandlerCx&) {
      k.seen.push_back(name + " " + key_debug_text(e.key));
      return true;
    };
  };
  El first = sized_box("first", 100, 40).focusable(true).on_key_up(taker("first"));
  // Can take focus but has no key-up handler, so a release that followed the focus here would
  // leave no entry in the log.
  El plain = sized_box("plain", 100, 40).focusable(true);
  El secret = sized_box("secret", 100, 40).focusable(true).on_key_up(taker("secret"));
  secret.text_mut().secure = 1;
  return El{}.child(std::move(first)).child(std::move(plain)).child(std::move(secret));
}

void key_through_host(WheelApp& app, bool pressed) {
  KeyHeader header;
  header.pressed = pressed ? 1 : 0;
  // Press and release carry the same physical key and the same text; the pressed flag is the one
  // difference between them.
  header.physical = static_cast<std::uint8_t>(PhysicalKey::KeyA);
  (void)key_entry(key_entry_records(*app.rt), header, KeyEvent{Key::text_key("a")});
  app.frame();
  app.frame();
}

TEST(KeyUps, AReleaseReachesTheElementFocusedAtItsPress) {
  KeyUps k;
  WheelApp app([&k] { return key_up_fields(k); });
  // Switched on before the first key, since the redaction check further down searches this log.
  app.rt->input.input_log_on = true;
  const auto path = [&app](std::string_view key) {
    return std::string(app.rt->tree.nodes[app.index_of(key)].path);
  };
  focus_set(focus_move_records(*app.rt), path("first"), 1);
  key_through_host(app, true);
  focus_set(focus_move_records(*app.rt), path("plain"), 1);
  key_through_host(app, false);
  ASSERT_EQ(k.seen.size(), 1u);
  // The prefix alone is compared, so the check depends on which element took the key and not on
  // how the key is spelled out.
  EXPECT_EQ(k.seen[0].substr(0, 6), "first ") << "focus moved on: the press's element takes it";

  focus_set(focus_move_records(*app.rt), path("secret"), 1);
  key_through_host(app, true);
  key_through_host(app, false);
  ASSERT_EQ(k.seen.size(), 2u);
  EXPECT_EQ(k.seen[1].substr(0, 7), "secret ");
  EXPECT_TRUE(std::ranges::find(app.rt->input.input_log, "key-up [redacted]") !=
              app.rt->input.input_log.end())
      << "a secure element's key-ups are logged without the key";

  // Text in the mirror stands for a composition in progress. Focus is still on the element that
  // took the previous release, so the unchanged count comes from the composition, not from a
  // missing handler.
  app.rt->keyboard.ime_mirror.text = base::SecretText("ka");
  key_through_host(app, true);
  key_through_host(app, false);
  EXPECT_EQ(k.seen.size(), 2u) << "an input method's keys give no key-up";
}

TEST(KeyUps, PairingCountsPressesAndSwallowsComposedKeys) {
  using S = KeyUpPairing::Suppression;
  struct Case {
    const char* name;
    std::vector<std::pair<bool, bool>> presses;  // composing, repeat
    S suppression;
    std::uint32_t count;
    std::uint32_t expected;
  };
  // A plain press adds one expected release and a repeat adds none. Composed presses are counted
  // for swallowing instead: two give a count of 2 and no expected release. A composed repeat
  // leaves the count at 0 and swallows the next release. A plain press after a composed one
  // returns to delivering with one expected release, and the count of 1 stays as it was.
  const std::vector<Case> cases = {
      {"one press", {{false, false}}, S::Deliver, 0, 1},
      {"a repeat adds nothing", {{false, false}, {false, true}}, S::Deliver, 0, 1},
      {"two composed presses", {{true, false}, {true, false}}, S::SwallowCounting, 2, 0},
      {"a composed repeat", {{true, true}}, S::SwallowNext, 0, 0},
      {"a press after composing", {{true, false}, {false, false}}, S::Deliver, 1, 1},
  };
  for (const Case& c : cases) {
    // A fresh pairing for each case, so counts do not carry over. All presses name the same
    // element, which keeps a change of target out of the result.
    KeyUpPairing p;
    for (const auto& [composing, repeat] : c.presses)
      p.note_down(composing, repeat, std::string("field"));
    EXPECT_EQ(p.suppression, c.suppression) << c.name;
    EXPECT_EQ(p.suppression_count, c.count) << c.name;
    EXPECT_EQ(p.expected, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarn
