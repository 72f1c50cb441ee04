/*
 * Moves the scroll containers on by one frame and tells whether another frame is needed.
 * scroll_offsets_step builds one StepCx for the pass and calls step_container for each container
 * that scrolls and is not leaving. There a finger's capture comes first; without one the range is
 * measured, the end mark set, the motion in s.phase advanced, the offset clamped, and the
 * container pinned if it rests at its end. The phase holds one motion at a time, so replacing it
 * ends references into the old one.
 */
#include "tarn/runtime/scroll/offsets_step.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "tarn-motion/spring.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/scroll/bottom_follow.h"
#include "tarn/runtime/scroll/capture_effects.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/states/wheel_record.h"

namespace tarn {
namespace {

// Momentum decays as exp(-kDecay t).
constexpr double kDecay = 2.002;
constexpr float kDefaultSpringResponse = 0.32f;
// Three lines a notch make 100 points.
constexpr float kPointsPerLine = 33.333332f;
constexpr float kLinesPerNotch = 3.0f;
constexpr float kCharactersPerNotch = 1.0f;

ScrollSetting scroll_mode(const RetainedNode& node) {
  return node.semantics ? (*node.semantics)->scroll : ScrollSetting::None;
}

ScrollAxes scroll_axes(const RetainedNode& node) {
  return node.semantics ? (*node.semantics)->scroll_axes : ScrollAxes::Vertical;
}

struct StepCx {
  float dt = 0.0f;
  bool primary = false;
  double scale = 1.0;
  bool at_once = false;
  double decay = 1.0;  // exp(-kDecay dt)
};

// A glide's end: pinned when a stick-to-end container reached its end.
void end_glide(ScrollPhase& phase, bool follows, double offset, double maximum) {
  // Half a point of slack lets an offset snapped just short of the end still count as there.
  if (follows && offset >= maximum - 0.5) {
    scroll_phase_step(phase, phase_event::Pin{});
  } else {
    scroll_phase_step(phase, phase_event::Release{});
  }
}

void advance_glide_time(GlidePlan& plan, const StepCx& cx) {
  if (cx.at_once || std::isinf(cx.dt)) {
    plan.fresh = false;
    // Time jumps to the glide's end, so the offset lands on its goal in this step. A negative
    // duration counts as zero.
    plan.elapsed = std::max(plan.duration, 0.0);
  } else if (plan.fresh) {
    // A plan made between frames waits for the step after the one that
    // clears its mark, so its first frame shows where it starts. Layout and
    // paint clears it even without time of its own: a frame whose time all
    // went to the frame step would otherwise never start the glide.
    if (!cx.primary) plan.fresh = false;
  } else if (cx.dt != 0.0f) {
    plan.elapsed =
        std::min(plan.elapsed + static_cast<double>(cx.dt), std::max(plan.duration, 0.0));
  }
}

bool advance_glide(ScrollState& s, bool follows, const StepCx& cx) {
  // The plan is a copy, since the phase steps below act on the phase that holds it. It is written
  // back at the end if the glide goes on.
  GlidePlan plan = std::get<GlidePlan>(s.phase.motion);
  // Something else moved the offset since the last step, so the whole glide shifts along. For a
  // glide from 0 to 200 last at 50, an offset of 80 makes it run from 30 to 230 and not jump back.
  if (s.y != plan.last_offset) {
    const double moved = s.y - plan.last_offset;
    plan.from += moved;
    plan.to += moved;
    plan.last_offset = s.y;
  }
  // The goal is replaced when it lies past the end, or when the end has moved beyond a glide that
  // follows it.
  if (plan.to > s.y_max || (s.y_max > plan.to && follows && plan.follows_end)) {
    scroll_glide(plan, s.y_max, cx.scale);
  }
  advance_glide_time(plan, cx);
  s.y = snap_offset(glide_value(plan), s.y_max, cx.scale);
  plan.last_offset = s.y;
  scroll_phase_step(s.phase, phase_event::Moved{});
  // A glide that follows the end may finish early, once snapping puts it exactly on y_max.
  if ((follows && plan.follows_end && s.y == s.y_max) || plan.elapsed >= plan.duration) {
    end_glide(s.phase, follows, s.y, s.y_max);
    return false;
  }
  s.phase.motion = plan;
  return true;
}

bool advance_momentum(ScrollState& s, ScrollPhase::Momentum& m, const StepCx& cx) {
  if (std::abs(m.velocity) <= 1.0f) {
    s.phase.motion = ScrollPhase::Idle{};
    return false;
  }
  // This is the decaying velocity integrated over the step, so the distance does not depend on the
  // frame rate. At 1000 points a second, a step of 1/60 s has a decay of about 0.967 and moves
  // about 16.4 points.
  s.y += (1.0 - cx.decay) * static_cast<double>(m.velocity) / kDecay;
  if (s.y > 0.0 && s.y < s.y_max) {
    m.velocity = static_cast<float>(static_cast<double>(m.velocity) * cx.decay);
  } else {
    // The offset may stand past an end here; step_container clamps it. The step still returns
    // true, because the offset moved.
    s.phase.motion = ScrollPhase::Idle{};
  }
  return true;
}

void hold_pinned(ScrollState& s) {
  const std::optional<double>& mark = s.phase.end_mark;
  // An offset at or before the end mark is held at the mark, while one beyond it goes to the real
  // end. The min keeps the mark inside a range that has shrunk.
  s.y = mark && s.y <= *mark + 1e-6 ? std::min(*mark, s.y_max) : s.y_max;
}

bool advance_vertical(ScrollState& s, ScrollSetting mode, const StepCx& cx) {
  const bool follows = mode == ScrollSetting::FollowsEnd;
  ScrollPhase::Motion& motion = s.phase.motion;
  if (std::holds_alternative<ScrollPhase::Pinned>(motion)) {
    if (follows) hold_pinned(s);
    // A pinned container asks for no further frame by itself.
    return false;
  }
  if (auto* m = std::get_if<ScrollPhase::Momentum>(&motion)) return advance_momentum(s, *m, cx);
  if (std::holds_alternative<ScrollPhase::Spring>(motion)) return scroll_spring_step(s, cx.dt);
  if (std::holds_alternative<GlidePlan>(motion)) return advance_glide(s, follows, cx);
  return false;
}

bool fast_momentum(const ScrollPhase& phase) {
  const auto* m = std::get_if<ScrollPhase::Momentum>(&phase.motion);
  return m != nullptr && std::abs(m->velocity) > 1.0f;
}

// Tells whether a stick-to-end container should now be pinned. An anchor hold, a smooth motion or
// momentum above 1 point a second prevents it, so pinning does not cut a running motion short.
bool pins(const ScrollState& s, ScrollSetting mode, bool anchor_hold) {
  if (mode != ScrollSetting::FollowsEnd || anchor_hold || s.phase.smooth() ||
      fast_momentum(s.phase))
    return false;
  const std::optional<double>& mark = s.phase.end_mark;
  // While the end mark lies more than half a point before the end, the usual slack does not apply.
  // With y_max = 1000 and a mark at 900, an offset of 999.8 does not pin but 1000 does.
  if (mark && s.y_max - 0.5 > *mark && s.y < s.y_max - 0.001) return false;
  return s.y >= s.y_max - 0.5;
}

float x_momentum(const ScrollState& s) {
  const auto* fling = std::get_if<ScrollFling>(&s.x_motion);
  return fling ? fling->velocity : 0.0f;
}

bool step_container(const ScrollCx& cx, std::uint32_t index, const StepCx& step) {
  const RetainedNode& node = cx.tree.nodes[index];
  const ScrollSetting mode = scroll_mode(node);
  ScrollState* s = cx.scroll.states.find(node.node_id);
  if (s == nullptr) return false;
  const ScrollAxes axes = scroll_axes(node);
  const CaptureCx capture{cx.scroll.states, cx.tree.nodes, cx.capture, cx.pointer};
  // The sideways motion runs by the vertical rules, without pinning,
  // unless a finger's capture drives it.
  bool sideways = false;
  if (axes != ScrollAxes::Vertical) {
    const double x_max = scroll_x_max(cx, index);
    const std::optional<bool> held = capture_frame(capture, node.node_id, x_max, step.dt, true);
    sideways =
        held ? *held : s->step_x_motion(x_max, step.dt, step.primary, step.scale, step.at_once);
  }
  // A container that scrolls sideways alone has a vertical range of zero, so the clamp below puts
  // its y at 0.
  const double maximum = axes == ScrollAxes::Horizontal ? 0.0 : scroll_y_max(cx, index);
  // A captured axis keeps what the finger or its coast gave it, past the
  // ends included: the rubber band lives only under the capture.
  if (axes != ScrollAxes::Horizontal) {
    if (const std::optional<bool> held =
            capture_frame(capture, node.node_id, maximum, step.dt, false))
      return *held || sideways;
  }
  s->y_max = maximum > 0.0 ? maximum : 0.0;  // NaN too
  // A container an anchor holds keeps still while its rows still grow.
  const FollowCx follow{cx.tree, cx.motion};
  const bool anchored =
      std::ranges::any_of(cx.scroll.requests.anchors(),
                          [&](const ScrollAnchor& a) { return a.container_path == node.path; });
  const std::optional<std::uint32_t> grower = growth_child(follow, index);
  const GrowthState* growth = grower ? list_growth(follow, *grower) : nullptr;
  const bool anchor_hold = anchored && growth != nullptr && growth->growing;
  // A stick-to-end container around a growing list follows its growth.
  s->follow_growth = mode == ScrollSetting::FollowsEnd && growth != nullptr;
  // The end mark must be set before advance_vertical, because hold_pinned reads it there and pins
  // reads it after.
  scroll_phase_step(s->phase,
                    phase_event::SetEndMark{growth_pre_step(follow, index, *s, anchored)});
  scroll_phase_step(s->phase, phase_event::EndStep{x_momentum(*s)});
  bool live = advance_vertical(*s, mode, step);
  // Clamping comes before the pin test, so momentum that ran past the end can pin in the same
  // step.
  s->y = std::clamp(s->y, 0.0, s->y_max);
  if (pins(*s, mode, anchor_hold)) scroll_phase_step(s->phase, phase_event::Pin{});
  if (step.dt > 0.0f && mode == ScrollSetting::FollowsEnd)
    live = growth_follower_pass(cx.tree, cx.motion, index, *s, step.dt) || live;
  return live || sideways;
}

}  // namespace

double scroll_device_scale(const WindowMetrics& metrics) {
  return static_cast<double>(metrics.scale_factor);
}

bool settle_at_once(const MotionState& motion) {
  // The negated comparison also takes a NaN time scale as a reason to settle.
  return motion.reduced_motion != 0 || !(motion.time_scale > 0.0f);
}

bool scroll_offsets_step(const ScrollCx& cx, float dt, bool primary) {
  if (cx.tree.nodes.empty()) return false;
  // An infinite dt gives a decay of 0, so momentum covers its whole remaining distance, velocity /
  // kDecay, in one step.
  const StepCx step{dt, primary, scroll_device_scale(cx.metrics), settle_at_once(cx.motion),
                    std::exp(-kDecay * static_cast<double>(dt))};
  bool live = false;
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> containers =
      summary_nodes(cx.tree.summary, cx.tree.summary.scroll_containers,
                    std::span<const RetainedNode>(cx.tree.nodes), scrolls, walked);
  for (const std::uint32_t i : containers) {
    if (scroll_mode(cx.tree.nodes[i]) == ScrollSetting::None || cx.in_exit(i)) continue;
    // The step comes first in the ||; the other order would stop moving containers after the first
    // live one.
    live = step_container(cx, i, step) || live;
  }
  return live;
}

bool scroll_spring_step(ScrollState& s, float dt) {
  auto* spring = std::get_if<ScrollPhase::Spring>(&s.phase.motion);
  if (spring == nullptr) return false;
  // A missing target, or one the content no longer reaches, becomes the end of the range as it
  // stands now.
  const bool to_end = spring->target_kind == ScrollPhase::Spring::kToEnd ||
                      std::isnan(spring->target) || s.y_max < spring->target;
  const double target = to_end ? s.y_max : spring->target;
  // An offset at or past the end has nothing left to spring to when the target is the end, so it
  // stops there exactly.
  if (s.y_max <= s.y && s.y_max <= target) {
    s.y = s.y_max;
    s.phase.motion = ScrollPhase::Idle{};
    return false;
  }
  const bool custom = s.spring_duration.has_value();
  // The spring runs on the distance from the target towards zero, so a target that moves between
  // steps changes the distance and keeps the velocity.
  const auto [x, v] = spring_sample(custom ? *s.spring_duration : kDefaultSpringResponse,
                                    custom ? s.spring_bounce : 0.0f,
                                    static_cast<float>(s.y - target), spring->velocity, 0.0f, dt);
  // Both limits must hold: a spring passing its target at speed is close but not at rest.
  if (std::abs(v) < 4.0f && std::abs(x) < 0.1f) {
    s.y = target;
    s.phase.motion = ScrollPhase::Idle{};
    return false;
  }
  s.y = target + static_cast<double>(x);
  spring->velocity = v;
  return true;
}

namespace {

// How far the container's live children reach past its far edge along an
// axis: negative when they fall short.
double children_overflow(const ScrollCx& cx, std::uint32_t index, bool horizontal) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  const RetainedNode& c = nodes[index];
  const std::size_t near = horizontal ? 0 : 1;
  const std::size_t far = horizontal ? 2 : 3;
  const float start = c.laid_rect[near];
  const double extent_of_view = static_cast<double>(c.laid_rect[far] - start);
  // The extent starts unset and not at zero, so children that end before the container's start
  // keep their negative end. With a view of 300, children ending at 450 and 800 give 500, and a
  // lone child ending at 200 gives -100.
  std::optional<double> extent;
  for (const std::uint32_t j : cx.scroll.children.of(cx.tree, cx.commit_generation, index)) {
    if (cx.in_exit(j)) continue;
    const double end = static_cast<double>(nodes[j].laid_rect[far] - start);
    extent = std::max(extent.value_or(end), end);
  }
  return extent.value_or(0.0) - extent_of_view;
}

}  // namespace

// The result can be negative when the content falls short; step_container turns that into a range
// of zero.
double scroll_y_max(const ScrollCx& cx, std::uint32_t index) {
  return children_overflow(cx, index, false);
}

double scroll_x_max(const ScrollCx& cx, std::uint32_t index) {
  return children_overflow(cx, index, true);
}

// Gives the points in one wheel notch: about 100 down the page and 33.3 sideways. Pixel deltas
// have no notch and give 0.
float wheel_step_points(const WheelRecord& delta, bool horizontal) {
  if (delta.delta_kind == WheelRecord::DeltaKind::Pixels) return 0.0f;
  if (horizontal) return kCharactersPerNotch * kPointsPerLine;
  return kLinesPerNotch * kPointsPerLine;
}

}  // namespace tarn
