/*
 * Keeps each container's scroll state and does the arithmetic of its motions. scroll_phase_step
 * applies events to a phase, and apply_pin_rule combines them into the choice between following
 * the end and letting go. scroll_glide plans a glide or bends a running one, and glide_value and
 * glide_velocity read it. step_x_motion advances the sideways offset by whichever motion it holds.
 * Jumps come in through apply_offset_requests, which bounds them by the maxima stored in the
 * state, so these must be up to date before it runs.
 */
#include "tarn/runtime/scroll/scroll_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "tarn-motion/easing.h"
#include "tarn-motion/spring.h"
#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/tree/node_id_table.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

// Decay rate per second: after one second about 13.5 % of the speed is left, and a fling of speed
// 1000 covers about 500 in all.
constexpr float kFlingDecay = 2.002f;
constexpr float kDefaultSpringDuration = 0.32f;

// Bounds from above only, and a NaN target means the maximum: with a maximum of 500, both 900 and
// NaN give 500.
double min_or_max(double target, double max_offset) {
  return std::isnan(target) ? max_offset : std::min(max_offset, target);
}

}  // namespace

namespace {

// The curve's value and slope at the plan's progress.
std::array<float, 2> ease_at(const GlidePlan& plan) {
  // Divides by the duration, so callers test glide_done first, which catches a duration of 0.
  const auto& c = plan.curve;
  return cubic_bezier_ease(c[0], c[1], c[2], c[3],
                           static_cast<float>(plan.elapsed / plan.duration));
}

bool glide_done(const GlidePlan& plan) {
  return plan.duration <= 0.0 || plan.elapsed >= plan.duration;
}

bool fast_momentum(const ScrollPhase& phase) {
  const auto* m = std::get_if<ScrollPhase::Momentum>(&phase.motion);
  return m != nullptr && std::abs(m->velocity) > 1.0f;
}

// Frames of 1/60 s a glide takes over `pixels` device pixels: 12 up to
// 120, 6 from 480, linear between.
double glide_duration(double pixels) {
  // 300 pixels give 14 - 5 = 9 frames, which is 0.15 s.
  return std::clamp(14.0 - pixels / 60.0, 6.0, 12.0) / 60.0;
}

constexpr double kGlideRest = 0.01;  // device pixels, or seconds

}  // namespace

// The result means something for TakeScrolled alone, which reads and clears the scrolled flag; the
// other events return false.
bool scroll_phase_step(ScrollPhase& phase, const ScrollPhaseEvent& event) {
  using namespace phase_event;
  return std::visit(
      [&phase](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Moved>) {
          phase.moved = true;
        } else if constexpr (std::is_same_v<E, Scrolled>) {
          phase.scrolling = phase.scrolled = true;
        } else if constexpr (std::is_same_v<E, SetScrolling>) {
          phase.scrolling = e.scrolling;
          // The scrolled flag outlives the end of scrolling and stays set until TakeScrolled
          // collects it.
          phase.scrolled = phase.scrolled || e.scrolling;
          phase.moved = false;
        } else if constexpr (std::is_same_v<E, StopScrolling>) {
          phase.scrolling = false;
        } else if constexpr (std::is_same_v<E, LatchGrowth>) {
          // Once set, the latch stays for as long as hold is given, even when movement ends; an
          // event without hold drops it.
          phase.growth_latch =
              e.hold && (phase.growth_latch || phase.moved || fast_momentum(phase));
        } else if constexpr (std::is_same_v<E, EndStep>) {
          // A step counts as scrolling if something moved the offset or either axis is still
          // faster than 1. The moved flag is used up here, so the next step begins without it.
          const bool m = phase.moved || fast_momentum(phase) || std::abs(e.x_velocity) > 1.0f;
          phase.scrolling = m;
          phase.scrolled = phase.scrolled || m;
          phase.moved = false;
        } else if constexpr (std::is_same_v<E, SetEndMark>) {
          phase.end_mark = e.end_mark;
        } else if constexpr (std::is_same_v<E, TakeScrolled>) {
          return std::exchange(phase.scrolled, false);
        } else if constexpr (std::is_same_v<E, Halt>) {
          // Halt stops motions but respects a pin; Release below drops the pin as well.
          if (!phase.is<ScrollPhase::Pinned>()) phase.motion = ScrollPhase::Idle{};
        } else if constexpr (std::is_same_v<E, Release>) {
          phase.motion = ScrollPhase::Idle{};
        } else if constexpr (std::is_same_v<E, Pin>) {
          if (!phase.is<ScrollPhase::Pinned>()) phase.motion = ScrollPhase::Pinned{};
        } else if constexpr (std::is_same_v<E, Unpin>) {
          if (phase.is<ScrollPhase::Pinned>()) phase.motion = ScrollPhase::Idle{};
        }
        return false;
      },
      event);
}

void apply_pin_rule(ScrollPhase& phase, bool follows_end, double offset, double maximum) {
  scroll_phase_step(phase, phase_event::Moved{});
  // With a maximum of 1000, an offset of 999.6 pins and 999.4 releases. Release also ends a motion
  // that is under way.
  if (follows_end && offset >= maximum - 0.5) {
    scroll_phase_step(phase, phase_event::Pin{});
  } else {
    scroll_phase_step(phase, phase_event::Release{});
  }
}

double glide_value(const GlidePlan& plan) {
  if (glide_done(plan)) return plan.to;
  return plan.from + static_cast<double>(ease_at(plan)[0]) * (plan.to - plan.from);
}

GlideVelocity glide_velocity(const GlidePlan& plan) {
  if (glide_done(plan)) return {};
  const float slope = ease_at(plan)[1];
  // The slope is per whole curve, so the division by the duration makes it a speed: 100 in 0.2 s
  // at slope 1 is 500 per second.
  return {(plan.to - plan.from) * static_cast<double>(slope) / plan.duration, slope};
}

GlideRun scroll_glide(GlidePlan& plan, double target, double device_scale) {
  const double s = device_scale;
  // The same target again, to within a hundredth of a device pixel: the curve and its progress
  // stay, and just the end is corrected.
  if (std::abs((plan.to - target) * s) < kGlideRest) {
    plan.to = target;
    return {plan.elapsed < plan.duration, plan.elapsed};
  }
  const double c = glide_value(plan);
  const double gap = target - c;
  if (std::abs(s * gap) < kGlideRest) {
    // Already there: a plan of zero duration counts as done, and glide_value then returns the
    // target exactly.
    plan.from = plan.to = target;
    plan.elapsed = plan.duration = 0.0;
    return {};
  }
  double g = glide_duration(std::abs(s * gap));
  if (!glide_done(plan)) {
    // A running glide keeps its speed: the new curve leaves at it.
    const double u = glide_velocity(plan).velocity;
    // A fast glide gets less time: at speed 1000 a gap of 100 allows 0.25 s. Moving away from the
    // target, or hardly moving, sets no limit, hence the infinity.
    double arrive = gap / u * 2.5;
    if (arrive < 0.0 || std::abs(s * u) < kGlideRest || std::isnan(arrive))
      arrive = std::numeric_limits<double>::infinity();
    g = std::min(g, arrive);
    if (g < kGlideRest) {
      plan.from = plan.to = target;
      plan.elapsed = plan.duration = 0.0;
      return {};
    }
    // A cubic Bézier leaves at slope y1 / x1, so y1 is the wanted slope times the x1 of 0.42.
    // Speed 500 over 0.2 s and a gap of 200 is a slope of 0.5, which gives 0.21. The clamp bounds
    // the lift when the gap is tiny.
    const double lift = std::clamp(u * g / gap, -1000.0, 1000.0) * 0.42;
    plan.curve = {0.42f, static_cast<float>(lift), 0.58f, 1.0f};
    plan.from = c;
    plan.to = target;
    plan.elapsed = 0.0;
    plan.duration = g;
    return {true, g};
  }
  // last_offset is carried over because step_glide takes a difference from it for a move made by
  // others.
  plan = GlidePlan{.from = c,
                   .to = target,
                   .duration = g,
                   .last_offset = plan.last_offset,
                   .fresh = true,
                   .follows_end = false};
  return {true, g};
}

double snap_offset(double x, double maximum, double device_scale) {
  const double s = device_scale;
  if (s > 0.0) x = std::round(x * s) / s;
  // Less than one device pixel from the end counts as the end, so that a maximum between pixels
  // can be reached: at scale 2, 100 of 100.3 becomes 100.3, while 10.3 rounds to 10.5.
  if (s * (maximum - x) < 1.0) return maximum;
  return std::min(std::max(x, 0.0), maximum);
}

bool ScrollState::step_x_motion(double max_offset, float dt, bool hold, double device_scale,
                                bool finish) {
  x_max = std::max(max_offset, 0.0);
  // The step functions get a reference into x_motion and may replace it with ScrollIdle, so they
  // must not touch their motion after that.
  const bool moved = std::visit(
      [&](auto& m) -> bool {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ScrollFling>) return step_fling(m, dt);
        if constexpr (std::is_same_v<M, ScrollSpring>) return step_spring(m, dt);
        if constexpr (std::is_same_v<M, GlidePlan>) {
          return step_glide(m, dt, hold, device_scale, finish);
        }
        return false;
      },
      x_motion);
  x = std::clamp(x, 0.0, x_max);
  return moved;
}

bool ScrollState::step_fling(ScrollFling& fling, float dt) {
  // Written as a negation so that a NaN speed stops the fling too.
  if (!(std::abs(fling.velocity) > 1.0f)) {
    x_motion = ScrollIdle{};
    return false;
  }
  const float e = std::exp(-kFlingDecay * dt);
  // The exact integral of the decaying speed, so the path does not depend on how time is cut into
  // frames. It needs the speed from before the decay on the next line.
  x += (1.0f - e) * fling.velocity / kFlingDecay;
  fling.velocity *= e;
  if (!(x > 0.0 && x < x_max)) x_motion = ScrollIdle{};
  return true;
}

bool ScrollState::step_spring(ScrollSpring& spring, float dt) {
  // Worked out again in each step, so the spring follows a maximum that changes under way.
  const double target = min_or_max(spring.target, x_max);
  const float duration = spring_duration.value_or(kDefaultSpringDuration);
  const float bounce = spring_duration ? spring_bounce : 0.0f;
  const auto [displacement, velocity] =
      spring_sample(duration, bounce, static_cast<float>(x - target), spring.velocity, 0.0f, dt);
  // Both must be small: a spring passing its target at speed is close but not at rest.
  if (std::abs(velocity) < 4.0f && std::abs(displacement) < 0.1f) {
    x = target;
    x_motion = ScrollIdle{};
    return false;
  }
  x = target + displacement;
  spring.velocity = velocity;
  return true;
}

bool ScrollState::step_glide(GlidePlan& glide, float dt, bool hold, double device_scale,
                             bool finish) {
  // Something else moved the offset since the last step, so the whole glide moves along: from 200
  // to 230 shifts both ends by 30 and keeps the distance left. This comes before the check against
  // x_max, which the shifted end may exceed.
  if (x != glide.last_offset) {
    const double shift = x - glide.last_offset;
    glide.from += shift;
    glide.to += shift;
  }
  if (x_max < glide.to) scroll_glide(glide, x_max, device_scale);
  if (finish || std::isinf(dt)) {
    glide.fresh = false;
    glide.elapsed = glide.duration;
  } else if (dt != 0.0f) {
    // The first step of a fresh glide spends no time and just clears the flag; while hold is set
    // the glide stays fresh and does not start.
    if (!glide.fresh) {
      glide.elapsed = std::min(glide.elapsed + dt, glide.duration);
    } else if (!hold) {
      glide.fresh = false;
    }
  }
  x = snap_offset(glide_value(glide), x_max, device_scale);
  // Stores the snapped offset, or the next step would take the rounding for a move from outside.
  glide.last_offset = x;
  scroll_phase_step(phase, phase_event::Moved{});
  if (glide.elapsed >= glide.duration) {
    x_motion = ScrollIdle{};
    return false;
  }
  return true;
}

void ScrollState::note_change(double frame_time) {
  ++change_count;
  changed = true;
  change_stamp = change_count;
  changed_until = frame_time + 1.0 / 30.0;
}

std::optional<double> ScrollTable::expire_changes(double now) {
  std::optional<double> earliest;
  for (auto& [id, state] : states_) {
    if (!state.changed_until) continue;
    // The tolerance lets a wake-up that comes a hair early still end the mark. What is returned is
    // the earliest end still ahead, or nothing.
    if (*state.changed_until <= now + 1e-6) {
      state.changed_until.reset();
    } else if (!earliest || *state.changed_until < *earliest) {
      earliest = state.changed_until;
    }
  }
  return earliest;
}

ScrollState* ScrollTable::find(std::uint64_t node_id) {
  auto it = states_.find(node_id);
  return it == states_.end() ? nullptr : &it->second;
}

const ScrollState* ScrollTable::find(std::uint64_t node_id) const {
  auto it = states_.find(node_id);
  return it == states_.end() ? nullptr : &it->second;
}

std::uint64_t ScrollTable::offsets_hash() const {
  std::uint64_t h = states_.size();
  for (const auto& [id, s] : states_) {
    // Entries are added up, so the order in which the table is walked does not change the hash.
    h += base::fx_hash(id, std::bit_cast<std::uint64_t>(s.x), std::bit_cast<std::uint64_t>(s.y),
                       s.x_reversed ? 1 : 0);
  }
  return h;
}

bool ScrollTable::all_at_rest() const {
  return std::ranges::all_of(states_, [](const auto& entry) {
    const ScrollState& s = entry.second;
    const bool phase_rests = s.phase.is<ScrollPhase::Idle>() || s.phase.is<ScrollPhase::Pinned>();
    // A sideways fling counts as rest here; a sideways spring or glide does not.
    const bool x_rests = std::holds_alternative<ScrollIdle>(s.x_motion) ||
                         std::holds_alternative<ScrollFling>(s.x_motion);
    return phase_rests && x_rests;
  });
}

bool ScrollTable::anchor_allowed(const ScrollRequestBook& book,
                                 const std::vector<RetainedNode>& nodes,
                                 std::uint32_t index) const {
  const RetainedNode& node = nodes[index];
  if (book.names_container(node.path)) return false;
  const ScrollState* state = find(node.node_id);
  // At the top, to within 0.5, there is no content above to hold in place.
  if (!state || state->y <= 0.5) return false;
  // Content held in place must not fight a motion toward a target.
  return !state->phase.smooth();
}

void apply_offset_requests(ScrollTable& table, const std::vector<RetainedNode>& nodes,
                           const NodeIdTable& ids, double frame_time,
                           const std::vector<OffsetRequest>& requests) {
  for (const OffsetRequest& r : requests) {
    ScrollState* state = table.find(r.node_id);
    if (!state) continue;
    bool follows = false;
    if (const std::optional<std::uint32_t> at = ids.find(r.node_id); at && *at < nodes.size()) {
      const auto& semantics = nodes[*at].semantics;
      follows = semantics && (*semantics)->scroll == ScrollSetting::FollowsEnd;
    }
    double& offset = r.horizontal ? state->x : state->y;
    const double before = offset;
    if (r.horizontal) {
      offset = min_or_max(r.target, state->x_max);
    } else {
      offset = min_or_max(r.target, state->y_max);
    }
    // A sideways jump says nothing about the end, and a smooth vertical motion keeps its phase;
    // both are just marked as moved. Other vertical jumps decide the pin anew, so one that lands
    // on the maximum pins a container that follows its end.
    if (r.horizontal || state->phase.smooth()) {
      scroll_phase_step(state->phase, phase_event::Moved{});
    } else {
      apply_pin_rule(state->phase, follows, offset, state->y_max);
    }
    // A request that leaves the offset where it was, to within 0.001, is not recorded as a change.
    if (std::abs(offset - before) > 0.001) state->note_change(frame_time);
  }
}

}  // namespace tarn
