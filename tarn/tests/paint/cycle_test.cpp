/*
 * Exercises the short path for frames in which nothing but recorded pulses change:
 * paint_live_reason either rewrites the recorded instances in place and answers with their
 * indices, or refuses with a text. PulsingWindow sets up runtime state that the path accepts, and
 * the refusal tests spoil it one way at a time. The later tests cover the parts around it:
 * sampling a cycle, moving the next wake on, comparing predicted instances with a full frame,
 * naming motion kinds, and noting which loops need frames, a wake or a periodic tick.
 */
#include "tarn/runtime/paint/cycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string_view>
#include <variant>

#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/cycle_loops.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// Shared by the cycle record and the drawn instance, which must agree: a box resized after
// recording is refused as a moved slot.
constexpr Vec4 kBoxRect{10, 10, 20, 20};

LoopState keyframe_loop(double start = 0.0) {
  return LoopState::fresh(LoopSpec{Keyframes{}, 1.0, 0.0}, start);
}

// Rises from 0.2 to 1 at half the period and falls back. The first and last values are equal, so
// the wrap has no jump.
CycleRecord pulse(std::size_t node, std::size_t instance) {
  CycleRecord c;
  c.keyframes = {{0.0f, 0.2f}, {0.5f, 1.0f}, {1.0f, 0.2f}};
  c.period = 1.0f;
  c.node = node;
  c.instance = instance;
  c.base_color = Vec4{1, 0, 0, 1};
  c.rect = kBoxRect;
  return c;
}

// A window with one pulsing box that the last pass recorded, live on a
// real-time clock, with nothing else moving.
struct PulsingWindow {
  PulsingWindow() : rt(test::make_runtime()) {
    root = test::add_node(*rt, std::nullopt, "root");
    box = test::add_node(*rt, root, "box");
    Instance r;
    r.rect = kBoxRect;
    r.fill = Vec4{1, 0, 0, 1};
    // The box draws instance 1, the index stored in its cycle record; instance 0 is a filler
    // before it.
    rt->paint.display_list.instances = {Instance{}, r};
    rt->paint.cycle.push_cycle(pulse(box, 1));
    // Loops are keyed by node_id, while in_view and records below are indexed by the node's place
    // in the tree.
    rt->paint.loops.loops[rt->tree.nodes[box].node_id] = keyframe_loop();
    rt->paint.display_list.in_view = {1, 1};
    rt->paint.display_list.records.resize(2);
    // An anchor ten seconds back makes the first live frame land near clock 10, which the check
    // for a clock above 9 relies on.
    rt->motion.clock_anchor = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    rt->paint.live_loop_state = 1;
    rt->paint.motion_live = 1;
    rt->paint.motion_kinds = motion_kind::kLoops;
  }

  // Gives an empty string when the frame was advanced. It is more than a query: on success the
  // call moves the clock and rewrites the instances.
  [[nodiscard]] std::string_view reason(double elapsed = 1.0 / 60.0) {
    const LiveAnswer answer = paint_live_reason(paint_records(*rt), live_frame(*rt), elapsed);
    if (const auto* text = std::get_if<std::string_view>(&answer)) return *text;
    return "";
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, box = 0;
};

// Three frames in a row show that advancing leaves a state the next frame accepts. The strength g
// scales the colour and alpha of the fill together, so the red base {1, 0, 0, 1} becomes {g, 0, 0,
// g}.
TEST(PaintLiveReason, APulsingBoxIsAdvancedInPlace) {
  PulsingWindow w;
  for (int frame = 0; frame < 3; ++frame) {
    const LiveAnswer answer =
        paint_live_reason(paint_records(*w.rt), live_frame(*w.rt), 1.0 / 60.0);
    // The message reads the text alternative, which std::get would throw for on success; gtest
    // evaluates it only on failure.
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(answer))
        << std::get<std::string_view>(answer);
    EXPECT_EQ(std::get<std::vector<std::uint32_t>>(answer), std::vector<std::uint32_t>{1});
    // Sampled after the call, because the call sets the clock that the instances were drawn for.
    const float g = cycle_strength(w.rt->paint.cycle.cycles[0], w.rt->motion.clock);
    const Instance& r = w.rt->paint.display_list.instances[1];
    EXPECT_EQ(r.fill, (Vec4{g, 0, 0, g}));
    EXPECT_EQ(r.params.w, g);
    EXPECT_EQ(w.rt->paint.display_list.records[w.box].opacity[0], g);
    EXPECT_EQ(w.rt->paint.display_list.records[w.box].layer_opacity, g);
  }
  EXPECT_GT(w.rt->motion.clock, 9.0);
}

TEST(PaintLiveReason, ReasonTexts) {
  struct Case {
    std::string_view name;
    std::function<void(PulsingWindow&)> change;
    std::string_view reason;
  };
  const Case cases[] = {
      {"no loop", [](PulsingWindow& w) { w.rt->paint.loops.loops.clear(); }, "no loop"},
      {"icon beside a loop", [](PulsingWindow& w) { w.rt->paint.cycle.icons.emplace_back(); },
       "an animated icon beside a loop"},
      {"other motion", [](PulsingWindow& w) { w.rt->paint.cycle.other_motion = true; },
       "other motion or a commit"},
      {"a commit since", [](PulsingWindow& w) { w.rt->commit.count = 3; },
       "other motion or a commit"},
      {"no real-time clock", [](PulsingWindow& w) { w.rt->motion.clock_anchor.reset(); },
       "not live"},
      {"reduced motion", [](PulsingWindow& w) { w.rt->motion.reduced_motion = 1; }, "not live"},
      {"stopped time", [](PulsingWindow& w) { w.rt->motion.time_scale = 0.0f; }, "not live"},
      {"idle loop", [](PulsingWindow& w) { w.rt->paint.live_loop_state = 0; }, "not live"},
      {"timer due", [](PulsingWindow& w) { w.rt->timers.deadlines = {1.0}; }, "timer due"},
      {"list filling", [](PulsingWindow& w) { w.rt->paint.list_fill_deadline = 2.0; },
       "a list filling"},
      {"runtime's own", [](PulsingWindow& w) { w.rt->commit.dirty = 1; }, "a commit or input"},
      {"a track moves",
       [](PulsingWindow& w) {
         // The loop bit has no text of its own, so the scroll beside it is what gets reported.
         w.rt->paint.motion_kinds = motion_kind::kLoops | motion_kind::kScroll;
       },
       "motion: a scroll"},
      {"unknown motion", [](PulsingWindow& w) { w.rt->paint.motion_kinds = 0; }, "motion: unknown"},
      {"nothing due", [](PulsingWindow& w) { w.rt->paint.motion_live = 0; }, "no loop due"},
      {"due without a tick",
       [](PulsingWindow& w) {
         // A wake at clock 0 is already past, and no periodic tick is set that could move it on.
         w.rt->paint.earliest_wake = EarliestWake{0.0, 0.0};
       },
       "a slot moved"},
      {"resized box", [](PulsingWindow& w) { w.rt->paint.display_list.instances[1].rect.z = 21; },
       "a slot moved"},
      {"record gone", [](PulsingWindow& w) { w.rt->paint.display_list.instances.resize(1); },
       "a slot moved"},
      {"not a box any more",
       [](PulsingWindow& w) { w.rt->paint.display_list.instances[1].params.y = 2; },
       "a slot moved"},
  };
  for (const Case& c : cases) {
    PulsingWindow w;
    c.change(w);
    // Copied after the change, since some cases edit the instances themselves. A refusal must
    // leave both the list and the clock as they were, or the frame would be left half advanced.
    const std::vector<Instance> before = w.rt->paint.display_list.instances;
    const double clock = w.rt->motion.clock;
    EXPECT_EQ(w.reason(), c.reason) << c.name;
    EXPECT_EQ(w.rt->paint.display_list.instances, before) << c.name;
    EXPECT_EQ(w.rt->motion.clock, clock) << c.name;
  }
}

// A step of 0.05 s is too long and a negative one is refused as well. With an icon and no cycles
// the lateness is passed over, and later checks answer instead; each change below removes the
// reason just reported to reach the next.
TEST(PaintLiveReason, LateFramesRefuseUnlessAnIconIsDrawn) {
  PulsingWindow w;
  EXPECT_EQ(w.reason(0.05), "late");
  EXPECT_EQ(w.reason(-0.001), "late");

  PulsingWindow icons;
  icons.rt->paint.loops.loops.clear();
  icons.rt->paint.cycle.cycles.clear();
  icons.rt->paint.cycle.icons.emplace_back();
  icons.rt->paint.motion_kinds = motion_kind::kAnimatedIcon;
  EXPECT_EQ(icons.reason(0.05), "motion: an animated icon");
  icons.rt->paint.motion_live = 0;
  EXPECT_EQ(icons.reason(0.05), "no loop due");
  icons.rt->paint.earliest_wake = EarliestWake{0.0, 0.0};
  EXPECT_EQ(icons.reason(0.05), "a slot moved");
}

// With the cycle records cleared but the loop still running, the answer has to be worked out from
// the node that owns the loop. The unchanged window gives the last resort, that paint didn't
// record it.
TEST(PaintLiveReason, LoopsPaintDidNotRecord) {
  struct Case {
    std::string_view name;
    std::function<void(PulsingWindow&)> change;
    std::string_view reason;
  };
  const Case cases[] = {
      {"paint's refusal wins",
       [](PulsingWindow& w) {
         // Two changes at once: the stored refusal is reported whatever became of the instance.
         w.rt->paint.cycle.refusal = "a slide up or down";
         w.rt->paint.display_list.instances[1].params.y = 2;
       },
       "a slide up or down"},
      {"not a cycle",
       [](PulsingWindow& w) {
         w.rt->paint.loops.loops[w.rt->tree.nodes[w.box].node_id] =
             LoopState::fresh(LoopSpec{Spin{}, 1.0, 0.0}, 0.0);
       },
       "a loop that isn't a cycle or a window"},
      {"out of view", [](PulsingWindow& w) { w.rt->paint.display_list.in_view[w.box] = 0; },
       "a cycle out of sight"},
      {"never drawn", [](PulsingWindow& w) { w.rt->paint.display_list.in_view.resize(1); },
       "a cycle out of sight"},
      {"labelled",
       [](PulsingWindow& w) {
         w.rt->tree.nodes[w.box].semantics = base::Rc<Semantics>::make();
         w.rt->tree.nodes[w.box].semantics->make_mut().label = "loading";
       },
       "a cycle screen readers see"},
      {"with a child",
       [](PulsingWindow& w) {
         test::add_node(*w.rt, w.box, "dot");
         // The view list has an entry for each node, so the new child needs its own.
         w.rt->paint.display_list.in_view.push_back(1);
       },
       "a cycle with children"},
      {"under a turn",
       [](PulsingWindow& w) { w.rt->paint.display_list.records[w.root].rotation = 1; },
       "a cycle in a layer"},
      {"in a cached layer",
       [](PulsingWindow& w) { w.rt->paint.display_list.records[w.root].in_cache_layer = 1; },
       "a cycle in a layer"},
      {"pressable", [](PulsingWindow& w) { test::handlers_of(*w.rt, w.box); },
       "a cycle that takes input"},
      {"plain", [](PulsingWindow&) {}, "a cycle paint didn't record"},
  };
  for (const Case& c : cases) {
    PulsingWindow w;
    w.rt->paint.cycle.cycles.clear();
    c.change(w);
    EXPECT_EQ(w.reason(), c.reason) << c.name;
  }
  PulsingWindow gone;
  gone.rt->paint.loops.loops.clear();
  // Keyed by 999 instead of the box's node_id, so the answer can't come from the box.
  gone.rt->paint.loops.loops[999] = keyframe_loop();
  gone.rt->paint.cycle.cycles.clear();
  gone.rt->paint.cycle.icons.clear();
  EXPECT_EQ(gone.reason(), "a loop it can't draw");
}

// The sample is scaled by the strength of 0.5. At clock 0.25 the keyframes are halfway from 0.2 to
// 1, so 0.6 * 0.5 = 0.3. Clock 1.75 and clock -0.25 both wrap to phase 0.75 and give the same on
// the way down.
TEST(CycleStrength, SamplesTheKeyframesAtThePhase) {
  CycleRecord c = pulse(0, 0);
  c.strength = 0.5f;
  struct Case {
    double clock;
    float phase_offset;
    float expected;
  };
  const Case cases[] = {
      {0.0, 0.0f, 0.1f},  {0.25, 0.0f, 0.3f}, {0.5, 0.0f, 0.5f},
      {1.75, 0.0f, 0.3f}, {0.0, 0.5f, 0.5f},  {-0.25, 0.0f, 0.3f},
  };
  for (const Case& k : cases) {
    c.phase = k.phase_offset;
    EXPECT_NEAR(cycle_strength(c, k.clock), k.expected, 1e-6) << k.clock << " " << k.phase_offset;
  }
  // Without keyframes the sample counts as 1, leaving the bare strength. A single keyframe holds
  // before and after its own time: 0.8 * 0.5 = 0.4.
  c.keyframes.clear();
  EXPECT_EQ(cycle_strength(c, 0.3), 0.5f);
  c.keyframes = {{0.5f, 0.8f}};
  EXPECT_EQ(cycle_strength(c, 0.2), 0.4f);
  EXPECT_EQ(cycle_strength(c, 0.7), 0.4f);
}

// The wake at 1.9 has passed, so it moves to the clock plus one tick, 2.0 + 0.25. Motion time runs
// at double speed and gains 2 * 0.35, going from 5.0 to 5.7. A wake still ahead, as at 3.0 below,
// is left alone.
TEST(AdvanceCycles, ThePeriodicTickMovesTheWakeOn) {
  PulsingWindow w;
  w.rt->motion.clock = 2.0;
  w.rt->motion.time_scale = 2.0f;
  w.rt->paint.periodic_tick = PeriodicTick{true, 0.25f};
  w.rt->paint.earliest_wake = EarliestWake{1.9, 5.0};
  std::vector<std::uint32_t> indices;
  advance_cycles(paint_records(*w.rt), indices);
  EXPECT_EQ(indices, std::vector<std::uint32_t>{1});
  ASSERT_TRUE(w.rt->paint.earliest_wake);
  EXPECT_DOUBLE_EQ(w.rt->paint.earliest_wake->clock, 2.25);
  EXPECT_DOUBLE_EQ(w.rt->paint.earliest_wake->motion_time, 5.0 + 2.0 * (2.25 - 1.9));

  w.rt->paint.earliest_wake = EarliestWake{3.0, 5.0};
  advance_cycles(paint_records(*w.rt), indices);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{3.0, 5.0}));
}

TEST(ReportInstanceDiff, ComparesThePredictionWithTheFullFrame) {
  PulsingWindow w;
  EXPECT_EQ(report_instance_diff(paint_records(*w.rt)), std::nullopt);

  const std::vector<Instance> frame = w.rt->paint.display_list.instances;
  // Arms one comparison and reads it. The report clears the pending flag, so every call has to set
  // it again.
  const auto check = [&](std::vector<Instance> predicted) {
    w.rt->paint.cycle.check_list = std::move(predicted);
    w.rt->paint.cycle.check_pending = true;
    return report_instance_diff(paint_records(*w.rt));
  };
  EXPECT_EQ(check(frame), (InstanceDiff{0, 0.0f}));
  EXPECT_FALSE(w.rt->paint.cycle.check_pending);
  EXPECT_EQ(report_instance_diff(paint_records(*w.rt)), std::nullopt);

  std::vector<Instance> near = frame;
  // A difference of 0.0005 is within the tolerance: it isn't counted as a mismatch but still shows
  // as the largest.
  near[1].fill.x += 0.0005f;
  const std::optional<InstanceDiff> small = check(near);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->mismatches, 0u);
  EXPECT_NEAR(small->largest, 0.0005f, 1e-6);

  std::vector<Instance> off = frame;
  off[0].rect.x = 3.0f;
  // The NaN adds neither a mismatch nor a larger difference; the single mismatch and the 3.0 come
  // from the first instance.
  off[1].params.w = std::nanf("");
  EXPECT_EQ(check(off), (InstanceDiff{1, 3.0f}));

  std::vector<Instance> faded = frame;
  faded[1].fade.x = 7;
  EXPECT_EQ(check(faded), (InstanceDiff{1, std::numeric_limits<float>::infinity()}));

  // Lists of different lengths can't be paired up, so both numbers take their extreme values.
  EXPECT_EQ(check({}), (InstanceDiff{std::numeric_limits<std::uint64_t>::max(),
                                     std::numeric_limits<float>::infinity()}));
}

// One text is given even when several bits are set, and the order of the operands has no effect on
// which. Loops have no text here, hence unknown.
TEST(MotionKindText, FirstSetBitInReportOrder) {
  EXPECT_EQ(motion_kind_text(motion_kind::kTrack | motion_kind::kGrowth), "motion: a track");
  EXPECT_EQ(motion_kind_text(motion_kind::kListFill | motion_kind::kTextFill),
            "motion: text filling");
  EXPECT_EQ(motion_kind_text(motion_kind::kVideo | motion_kind::kScaleSettle),
            "motion: a scale settling");
  EXPECT_EQ(motion_kind_text(motion_kind::kLiveValue | motion_kind::kReveal), "motion: a reveal");
  EXPECT_EQ(motion_kind_text(motion_kind::kAnimatedIcon | motion_kind::kTextFlight),
            "motion: a text flight");
  EXPECT_EQ(motion_kind_text(motion_kind::kLoops), "motion: unknown");
}

// A drawn node with a loop at clock 10, motion time 20.
struct LoopWindow {
  LoopWindow() : rt(test::make_runtime()) {
    rt->motion.clock = 10.0;
    rt->motion.time = 20.0;
    rt->paint.live_loop_state = 1;
  }
  void note(const LoopTerms& loop, double owner_time = 5.0, float rate = 1.0f) {
    note_loop_terms(paint_records(*rt), loop, owner_time, rate, stepped);
  }
  std::unique_ptr<Runtime> rt;
  SteppedCycles stepped;
};

// Start 1.0 lies before the default owner time of 5.0, so the loop has begun, and a strength
// target of 1 means it isn't fading out.
LoopTerms running_loop(LoopTermsKind kind) {
  LoopTerms loop;
  loop.kind = kind;
  loop.start = 1.0;
  loop.strength_target = 1.0f;
  return loop;
}

// Ends are exclusive: the sequence runs from 1.0 for 4.5, so it is over at exactly 5.5, and a fade
// to 0 that ends at 6.0 needs no frame at 6.0. None of these loops leaves a wake, running or not.
TEST(LoopLiveness, WhichLoopsNeedFrames) {
  struct Case {
    std::string_view name;
    LoopTerms loop;
    double owner_time;
    bool needs_frames;
  };
  LoopTerms ended = running_loop(LoopTermsKind::Other);
  ended.ended = true;
  LoopTerms sequence = running_loop(LoopTermsKind::Sequence);
  sequence.duration = 4.5;
  LoopTerms fading = running_loop(LoopTermsKind::Other);
  fading.strength_target = 0.0f;
  fading.strength_moving_kind = true;
  fading.strength_end = 6.0;
  const Case cases[] = {
      {"continuous", running_loop(LoopTermsKind::Other), 5.0, true},
      {"keyframes without a rate", running_loop(LoopTermsKind::KeyframeCycle), 5.0, true},
      {"ended", ended, 5.0, false},
      {"sequence running", sequence, 5.0, true},
      {"sequence over", sequence, 5.5, false},
      {"strength fading out", fading, 5.0, true},
      {"strength faded", fading, 6.0, false},
  };
  for (const Case& c : cases) {
    LoopWindow w;
    w.note(c.loop, c.owner_time);
    EXPECT_EQ(w.rt->paint.loops_need_frames, c.needs_frames ? 1 : 0) << c.name;
    EXPECT_FALSE(w.rt->paint.earliest_wake) << c.name;
  }
  // At rate 0 the loop's time stands still, so new frames would show nothing new.
  LoopWindow slow;
  slow.note(running_loop(LoopTermsKind::Other), 5.0, 0.0f);
  EXPECT_EQ(slow.rt->paint.loops_need_frames, 0);
}

// A stepped cycle asks for a wake instead of constant frames: 4 steps a second put it 0.25 after
// clock 10 and motion time 20. The quicker 0.1 then replaces it, and the stored tick is the
// shortest interval noted.
TEST(LoopLiveness, SteppedCyclesGiveThePeriodicTick) {
  LoopWindow w;
  LoopTerms four = running_loop(LoopTermsKind::KeyframeCycle);
  four.tick_rate = 4.0f;
  w.note(four);
  EXPECT_EQ(w.rt->paint.loops_need_frames, 0);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{10.25, 20.25}));
  LoopTerms ten = four;
  ten.tick_rate = 10.0f;
  w.note(ten);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{10.0 + double{0.1f}, 20.0 + double{0.1f}}));
  store_periodic_tick(paint_records(*w.rt), w.stepped);
  EXPECT_EQ(w.rt->paint.periodic_tick, (PeriodicTick{true, 0.1f}));

  LoopWindow half;
  LoopTerms slow = four;
  // Half a step per second would mean 2 s between ticks, but the interval stops at 1 s.
  slow.tick_rate = 0.5f;
  half.note(slow);
  store_periodic_tick(paint_records(*half.rt), half.stepped);
  EXPECT_EQ(half.rt->paint.periodic_tick, (PeriodicTick{true, 1.0f}));

  LoopWindow none;
  store_periodic_tick(paint_records(*none.rt), none.stepped);
  EXPECT_EQ(none.rt->paint.periodic_tick, (PeriodicTick{false, 0.0f}));
}

// The start is 2 owner seconds away and the owner runs at rate 2, so the wake is 1 s ahead on both
// clocks. Noting a later start again must not push back an earlier wake.
TEST(LoopLiveness, ALaterStartIsWokenFor) {
  LoopWindow w;
  LoopTerms later = running_loop(LoopTermsKind::Other);
  later.start = 7.0;
  w.note(later, 5.0, 2.0f);
  EXPECT_EQ(w.rt->paint.loops_need_frames, 0);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{11.0, 21.0}));
  EXPECT_TRUE(w.rt->paint.cycle.other_motion);

  LoopTerms sooner = later;
  sooner.start = 6.0;
  w.note(sooner, 5.0, 2.0f);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{10.5, 20.5}));
  w.note(later, 5.0, 2.0f);
  EXPECT_EQ(w.rt->paint.earliest_wake, (EarliestWake{10.5, 20.5}));
}

// An opacity of 0.5/255, about 0.002, counts as undrawn. So does NaN, which fails every ordered
// comparison, so the opacity test must be written to reject it.
TEST(LoopLiveness, OnlyDrawnVisibleLoopsCount) {
  struct Case {
    std::string_view name;
    float opacity;
    bool in_view;
    std::uint8_t reduced_motion;
    std::uint8_t live_loop_state;
    bool needs_frames;
  };
  const Case cases[] = {
      {"drawn", 1.0f, true, 0, 1, true},
      {"out of view", 1.0f, false, 0, 1, false},
      {"too faint", 0.5f / 255.0f, true, 0, 1, false},
      {"NaN opacity", std::nanf(""), true, 0, 1, false},
      {"reduced motion", 1.0f, true, 1, 1, false},
      {"idle loop", 1.0f, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    LoopWindow w;
    const std::uint32_t spinner = test::add_node(*w.rt, std::nullopt, "spinner");
    const std::uint64_t id = w.rt->tree.nodes[spinner].node_id;
    w.rt->paint.loops.loops[id] = LoopState::fresh(LoopSpec{Spin{}, 1.0, 0.0}, 0.0);
    w.rt->motion.reduced_motion = c.reduced_motion;
    w.rt->paint.live_loop_state = c.live_loop_state;
    note_loop_liveness(paint_records(*w.rt), LoopNode{id, c.opacity, c.in_view}, w.stepped);
    EXPECT_EQ(w.rt->paint.loops_need_frames, c.needs_frames ? 1 : 0) << c.name;
    EXPECT_FALSE(w.rt->paint.earliest_wake) << c.name;
  }
}

}  // namespace
}  // namespace tarn
