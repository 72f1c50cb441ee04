/*
 * Takes a wheel event through a chain of choices to a queue entry or a new scroll position.
 * handle_wheel keeps the WheelLatch, which ties the steps of one gesture to one receiver;
 * route_step then queues the step for elements or calls wheel_apply, which picks the axis and goes
 * on to wheel_x_step, wheel_scroll_step or glide_notch. A second latch, ScrollLatch, holds the
 * vertical container between steps. Positive deltas move toward the start.
 */
#include "tarn/runtime/input/wheel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/wheel_cx.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

void log_input(InputRecord& input, std::string text) {
  if (input.input_log_on) push_trace_text(input.input_log, std::move(text));
}

bool is_container(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll != ScrollSetting::None;
}

// A container that scrolls along the axis.
bool scrolls_along(const RetainedNode& node, bool horizontal) {
  if (!is_container(node)) return false;
  const ScrollAxes axes = (*node.semantics)->scroll_axes;
  // With horizontal false, a vertical container compares false with false and matches, while a
  // sideways one compares true with false and does not.
  return axes == ScrollAxes::Both || (axes == ScrollAxes::Horizontal) == horizontal;
}

bool follows_end(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll == ScrollSetting::FollowsEnd;
}

// A container a step may scroll: present, reachable by input, not leaving.
bool usable(const HitCx& hit, std::uint32_t index, bool horizontal = false) {
  return scrolls_along(hit.tree.nodes[index], horizontal) && reachable(hit, index);
}

// The innermost container under the point that scrolls sideways.
std::optional<std::uint32_t> horizontal_container_at(const HitCx& hit, const ScrollServices& scroll,
                                                     Point p) {
  for (std::optional<std::uint32_t> at = top_element_at(hit, p); at;
       at = hit.tree.nodes[*at].parent) {
    if (usable(hit, *at, true) && scroll.states.find(hit.tree.nodes[*at].node_id) != nullptr)
      return at;
  }
  return std::nullopt;
}

// Where a step's glide is headed, else the offset itself: quick steps add
// up on the target instead of the place the content has reached.
double wheel_position(const ScrollState& s) {
  if (const auto* plan = std::get_if<GlidePlan>(&s.phase.motion)) return plan->to;
  return s.y;
}

// The latest queued Wheel event's latch id.
std::optional<std::uint32_t> queued_wheel_latch(const InputRecord& input) {
  const std::vector<QueuedInput>& queue = input.input_queue;
  for (auto it = queue.rbegin(); it != queue.rend(); ++it)
    if (const auto* wheel = std::get_if<input::Wheel>(&it->event)) return wheel->latch;
  // With no step queued the result is empty, which equals no latch id; the callers compare it with
  // latch.id and rely on that.
  return std::nullopt;
}

// A scroll that moves the content under a held press turns the press into
// no click, unless the pressed element drags.
void cancel_captured_press(const HitCx& hit, PointerInput& pointer, std::uint64_t container) {
  auto* press = std::get_if<PressRecord>(&pointer.state.press);
  if (press == nullptr) return;
  const std::optional<std::uint32_t> pressed = find_node_by_path(hit, press->path);
  if (!pressed || hit.tree.nodes[*pressed].handler_slots().on_drag) return;
  // Looks for the moved container among the ancestors, from the parent up: a press on an element
  // outside it is left as it was.
  for (std::optional<std::uint32_t> at = hit.tree.nodes[*pressed].parent; at;
       at = hit.tree.nodes[*at].parent) {
    if (hit.tree.nodes[*at].node_id != container) continue;
    press->tracking = PressTracking::NotTracked;
    press->double_press = false;
    return;
  }
}

void set_scroll_latch(PointerInput& pointer, const WheelScrollTarget& target, Point p, float delta,
                      bool moved, double now) {
  ScrollLatch& latch = pointer.scroll_latch;
  // The time is renewed on each call, so steady scrolling holds the latch. A latched step leaves
  // the rest alone: point and direction remain those of the step that set the latch, and
  // keeps_latch measures from them.
  latch.time = now;
  if (latch.moved && target.latched) return;
  latch = ScrollLatch{target.node_id, now, p, delta < 0.0f, moved};
}

bool keeps_latch(const HitCx& hit, const ScrollLatch& latch, double now, Point p, float delta) {
  // moved has three readings: unset for no latch, false for a step that moved nothing, true for
  // one that did.
  if (!latch.moved || now - latch.time > ScrollLatch::kHold) return false;
  if (std::hypot(latch.point.x - p.x, latch.point.y - p.y) >= ScrollLatch::kDistance) return false;
  const bool same_direction = (delta < 0.0f) == latch.negative;
  // A turn in direction keeps the container if the step that set the latch moved it; if that moved
  // nothing, a target is looked for anew.
  if (!same_direction && !*latch.moved) return false;
  const std::optional<std::uint32_t> index = node_index_of(hit.tree, latch.container);
  return index && usable(hit, *index);
}

// A notch toward a glide target built on the running glide's own target.
void glide_notch(const WheelCx& in, const WheelRecord& record, double now) {
  const Point p{record.x, record.y};
  const std::optional<WheelScrollTarget> target =
      wheel_scroll_target(wheel_target_records_of(in), now, p, record.dy);
  if (!target) return;
  ScrollState* s = in.scroll.states.find(target->node_id);
  const std::optional<std::uint32_t> index = node_index_of(in.tree, target->node_id);
  if (s == nullptr || !index) return;
  const bool was_gliding = s->phase.is<GlidePlan>();
  GlidePlan plan;
  if (was_gliding) {
    plan = std::get<GlidePlan>(s->phase.motion);
    // Whatever else changed the offset since the plan last noted it shifts the whole plan. If the
    // plan noted 120 and the content now stands at 130, both ends move by 10, so the distance
    // still to go is kept.
    const double moved = s->y - plan.last_offset;
    plan.from += moved;
    plan.to += moved;
    plan.last_offset = s->y;
  } else {
    plan.from = plan.to = plan.last_offset = s->y;
  }
  const double maximum = std::max(s->y_max, 0.0);
  // The step adds to the glide's target, not to the offset: heading for 160, a dy of -40 aims at
  // 200, or at 180 if that is the maximum.
  const double aim = std::min(maximum, std::max(0.0, plan.to - static_cast<double>(record.dy)));
  const GlideRun run = scroll_glide(plan, aim, scroll_device_scale(in.metrics));
  plan.follows_end = aim >= maximum;
  if (run.running) {
    s->phase.motion = plan;
    scroll_phase_step(s->phase, phase_event::Moved{});
    log_input(in.input, fmt::format("wheel-notch {}", record.dy));
    cancel_captured_press(hit_records_of(in), in.pointer, target->node_id);
  } else if (was_gliding) {
    apply_pin_rule(s->phase, follows_end(in.tree.nodes[*index]), s->y, maximum);
  }
  set_scroll_latch(in.pointer, *target, p, record.dy, run.running, now);
  WheelNotch& notch = in.pointer.wheel_latch.last_notch;
  // A latched notch of a running series renews the time alone; the first one, or one on a newly
  // found container, replaces the record.
  if (notch.gliding == WheelNotch::kNone || !target->latched) {
    notch = WheelNotch{target->node_id, p, record.dy < 0.0f,
                       run.running ? std::uint8_t{1} : std::uint8_t{0}, now};
  }
  notch.time = now;
}

bool glides_on(const MotionState& motion) {
  return !settle_at_once(motion);
}

// Whether the latch in force must give way to a new one for this step.
bool starts_new_latch(const WheelLatch& latch, const WheelRecord& record, double now) {
  switch (latch.state) {
    case WheelLatch::State::Ended:
      return true;
    case WheelLatch::State::Started:
    case WheelLatch::State::Resumed:
      return now - latch.latch_time > WheelLatch::kPhasedGap;
    case WheelLatch::State::PhaseLess:
      break;
  }
  if (latch.latch_time != WheelLatch::kPhaseLessMark) return true;
  if (now - latch.last_step > WheelLatch::kPhaseLessGap) return true;
  // A latch bound to one axis gives way to a step with no movement along it, such as dx 5 and dy 0
  // on a vertical latch.
  if (std::holds_alternative<WheelToVertical>(latch.target) && record.dy == 0.0f) return true;
  return std::holds_alternative<WheelToHorizontal>(latch.target) && record.dx == 0.0f;
}

// A smooth wheel within half a second of its last step stays smooth even
// when a step comes in whole lines.
void note_wheel_mode(WheelLatch& latch, WheelRecord& record, double now) {
  if (latch.mode != WheelLatch::Mode::Smooth || now - latch.mode_time > WheelLatch::kSmoothHold) {
    latch.mode = record.notched ? WheelLatch::Mode::Notched : WheelLatch::Mode::Smooth;
  } else {
    // Clearing notched makes wheel_apply move the content at once instead of starting a glide in
    // the middle of smooth scrolling.
    record.notched = false;
  }
  // Renewed on both paths, so the hold counts from the latest step, not from when the mode was
  // chosen.
  latch.mode_time = now;
}

void begin_wheel_sequence(PointerInput& pointer, const InputRecord& input) {
  WheelLatch& latch = pointer.wheel_latch;
  const std::optional<std::uint32_t> queued = queued_wheel_latch(input);
  const bool has_target = !std::holds_alternative<WheelToNothing>(latch.target);
  // A gesture that ended with a receiver, or with a step of its own still queued, is carried on
  // under the same latch; otherwise the latch is restarted for a new gesture.
  if (latch.state == WheelLatch::State::Ended && (has_target || queued == latch.id)) {
    latch.state = WheelLatch::State::Resumed;
  } else {
    latch.restart(queued == latch.id);
    latch.state = WheelLatch::State::Started;
  }
}

bool phased(const WheelLatch& latch) {
  switch (latch.state) {
    case WheelLatch::State::Started:
    case WheelLatch::State::Resumed:
      return true;
    case WheelLatch::State::Ended:
      // An ended gesture is judged by the state it had before it ended.
      return latch.previous != WheelLatch::State::PhaseLess;
    case WheelLatch::State::PhaseLess:
      break;
  }
  return false;
}

// Where a step goes: to the element its latch holds, straight to
// scrolling once the latch scrolls, or to the elements under the pointer
// that take wheel steps; steps of a latch with a step still queued queue
// behind it.
void route_step(const WheelCx& in, const WheelRecord& record, std::optional<std::uint32_t> queued,
                double now) {
  WheelLatch& latch = in.pointer.wheel_latch;
  // Applying a step while an earlier one of the same latch is queued would let it overtake, so a
  // waiting latch queues even when it already scrolls or the chain is empty.
  const bool waiting = queued == latch.id;
  const WheelTarget& target = latch.target_of(latch.id);
  if (std::holds_alternative<WheelToElement>(target)) {
    queue_input_event(in.input.input_queue, input::Wheel{{}, record, latch.id, phased(latch)});
    return;
  }
  if (!std::holds_alternative<WheelToNothing>(target) && !waiting) {
    wheel_apply(in, latch.id, record, now);
    return;
  }
  std::vector<std::string> chain = wheel_chain(hit_records_of(in), {record.x, record.y});
  if (!waiting && chain.empty()) {
    wheel_apply(in, latch.id, record, now);
    return;
  }
  queue_input_event(in.input.input_queue,
                    input::Wheel{std::move(chain), record, latch.id, phased(latch)});
}

}  // namespace

// Collects the paths of elements with a wheel handler, innermost first, as far as the nearest
// scroll container; an unreachable ancestor ends the walk as well.
std::vector<std::string> wheel_chain(const HitCx& cx, Point p) {
  std::vector<std::string> chain;
  for (std::optional<std::uint32_t> at = top_element_at(cx, p); at;
       at = cx.tree.nodes[*at].parent) {
    if (!reachable(cx, *at)) break;
    const RetainedNode& node = cx.tree.nodes[*at];
    const std::optional<PointerExtras>& extras = node.handler_slots().rare_slots().pointer_extras;
    // Taken before the container test, so that a container's own handler is part of the chain.
    if (extras && extras->on_wheel) chain.emplace_back(node.path);
    if (is_container(node)) break;
  }
  return chain;
}

std::optional<std::uint32_t> top_element_at(const HitCx& cx, Point p) {
  const std::vector<PointerRegion>& entries = cx.paint.regions.wheel_regions;
  // Walks the regions from last to first, so the last one listed wins where two overlap; an
  // unreachable element lets the point through to an earlier one.
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (!region_holds(cx, entries[i].node_id, entries[i].rect, p)) continue;
    const std::optional<std::uint32_t> index = node_index_of(cx.tree, entries[i].node_id);
    if (reachable(cx, *index)) return index;
  }
  return std::nullopt;
}

std::optional<WheelScrollTarget> wheel_scroll_target(const WheelTargetCx& in, double now, Point p,
                                                     float delta) {
  // A latch that holds is used without asking whether its container can still move, so scrolling
  // on at its end does not pass to an outer container.
  if (keeps_latch(in.hit, in.pointer.scroll_latch, now, p, delta))
    return WheelScrollTarget{in.pointer.scroll_latch.container, true};
  const std::vector<RetainedNode>& nodes = in.hit.tree.nodes;
  for (std::optional<std::uint32_t> at = top_element_at(in.hit, p); at; at = nodes[*at].parent) {
    if (!usable(in.hit, *at)) continue;
    const ScrollState* s = in.scroll.states.find(nodes[*at].node_id);
    if (s == nullptr) continue;
    // Judged by where a glide is headed: at 480 on the way to 500 with y_max 500, a step toward
    // the end finds no room left here and the climb goes on outward.
    const double v = wheel_position(*s);
    if ((delta > 0.0f && v > 0.0) || (delta <= 0.0f && v < s->y_max))
      return WheelScrollTarget{nodes[*at].node_id, false};
  }
  // With nothing to scroll the latch is let go; keeps_latch reads an unset moved as no latch.
  in.pointer.scroll_latch.moved.reset();
  return std::nullopt;
}

void wheel_scroll_step(const WheelCx& in, Point p, float delta, double now) {
  const std::optional<WheelScrollTarget> target =
      wheel_scroll_target(wheel_target_records_of(in), now, p, delta);
  if (!target) return;
  ScrollState* s = in.scroll.states.find(target->node_id);
  const std::optional<std::uint32_t> index = node_index_of(in.tree, target->node_id);
  if (s == nullptr || !index) return;
  const double before = s->y;
  // A delta of 50 at offset 30 gives -20, which is held at 0.
  s->y = std::min(s->y_max, std::max(0.0, s->y - static_cast<double>(delta)));
  apply_pin_rule(s->phase, follows_end(in.tree.nodes[*index]), s->y, s->y_max);
  log_input(in.input, fmt::format("wheel {:.1f}", delta));
  // Compared after clamping: a step at the edge counts as not moved and leaves a held press alone,
  // yet still reaches set_scroll_latch.
  const bool moved = !(s->y == before);
  if (moved) cancel_captured_press(hit_records_of(in), in.pointer, target->node_id);
  set_scroll_latch(in.pointer, *target, p, delta, moved, now);
}

namespace {

// The sideways container a step moves: the one its latch is bound to while
// that still scrolls sideways, else the one under the pointer.
std::optional<std::uint64_t> sideways_target(const HitCx& hit, const ScrollServices& scroll,
                                             std::uint64_t bound, Point p) {
  const std::optional<std::uint32_t> index = node_index_of(hit.tree, bound);
  if (index && usable(hit, *index, true)) return bound;
  const std::optional<std::uint32_t> under = horizontal_container_at(hit, scroll, p);
  if (!under) return std::nullopt;
  return hit.tree.nodes[*under].node_id;
}

// A sideways step: notches glide toward a target that adds them up, pixel
// steps (and every step while motion lands at once) move at once.
void wheel_x_step(const WheelCx& in, const WheelRecord& record, std::uint64_t bound) {
  const std::optional<std::uint64_t> node_id =
      sideways_target(hit_records_of(in), in.scroll, bound, {record.x, record.y});
  ScrollState* s = node_id ? in.scroll.states.find(*node_id) : nullptr;
  if (s == nullptr) return;
  // Positive steps move toward the start, which lies on the right of a
  // mirrored container.
  const double d = s->x_reversed ? record.dx : -record.dx;
  const double maximum = std::max(s->x_max, 0.0);
  if (record.notched && glides_on(in.motion)) {
    GlidePlan plan;
    if (const auto* running = std::get_if<GlidePlan>(&s->x_motion)) {
      plan = *running;
      const double moved = s->x - plan.last_offset;
      plan.from += moved;
      plan.to += moved;
      plan.last_offset = s->x;
    } else {
      plan.from = plan.to = plan.last_offset = s->x;
    }
    const double aim = std::min(maximum, std::max(0.0, plan.to + d));
    if (scroll_glide(plan, aim, scroll_device_scale(in.metrics)).running) {
      s->x_motion = plan;
      scroll_phase_step(s->phase, phase_event::Moved{});
      log_input(in.input, fmt::format("wheel-x-notch {}", record.dx));
      cancel_captured_press(hit_records_of(in), in.pointer, *node_id);
    } else if (std::holds_alternative<GlidePlan>(s->x_motion)) {
      // The step leaves nothing to glide, so a plan still stored is dropped.
      s->x_motion = ScrollIdle{};
    }
    return;
  }
  const double before = s->x;
  s->x = std::min(maximum, std::max(0.0, s->x + d));
  // A glide left in place would go on toward its old target after this direct move.
  s->x_motion = ScrollIdle{};
  scroll_phase_step(s->phase, phase_event::Moved{});
  log_input(in.input, fmt::format("wheel-x {}", record.dx));
  if (s->x != before) cancel_captured_press(hit_records_of(in), in.pointer, *node_id);
}

// The axis a step moves: the one its latch is bound to while the step
// moves along it, else sideways when the step is mostly sideways over a
// container that scrolls so (which the latch then holds), else vertical.
const WheelTarget& bind_wheel_axis(const WheelTargetCx& in, std::uint32_t latch_id,
                                   const WheelRecord& record) {
  // A reference into the latch: assigning to it below stores the axis for the steps that follow.
  WheelTarget& bound = in.pointer.wheel_latch.target_of(latch_id);
  if (std::holds_alternative<WheelToVertical>(bound) && record.dy != 0.0f) return bound;
  // Once bound sideways, a step of dx 1 and dy 9 still moves sideways by 1; which part is larger
  // is not asked again.
  if (std::holds_alternative<WheelToHorizontal>(bound) && record.dx != 0.0f) return bound;
  const std::optional<std::uint32_t> sideways =
      std::abs(record.dx) > std::abs(record.dy)
          ? horizontal_container_at(in.hit, in.scroll, {record.x, record.y})
          : std::nullopt;
  if (sideways) {
    bound = WheelToHorizontal{in.hit.tree.nodes[*sideways].node_id};
  } else {
    bound = WheelToVertical{};
  }
  return bound;
}

}  // namespace

void wheel_apply(const WheelCx& in, std::uint32_t latch_id, const WheelRecord& record, double now) {
  if (record.dx == 0.0f && record.dy == 0.0f) return;
  if (const auto* sideways = std::get_if<WheelToHorizontal>(
          &bind_wheel_axis(wheel_target_records_of(in), latch_id, record))) {
    if (record.dx != 0.0f) wheel_x_step(in, record, sideways->node_id);
    return;
  }
  if (record.dy == 0.0f) return;
  if (!record.notched || !glides_on(in.motion)) {
    wheel_scroll_step(in, {record.x, record.y}, record.dy, now);
    return;
  }
  glide_notch(in, record, now);
}

bool handle_wheel(const WheelCx& in, WheelRecord record, double now) {
  // The window system's numbers are not trusted: a step that is not a
  // finite move anywhere is dropped.
  if (!std::isfinite(record.dx) || !std::isfinite(record.dy) || !std::isfinite(record.x) ||
      !std::isfinite(record.y))
    return false;
  WheelLatch& latch = in.pointer.wheel_latch;
  if (record.phase == WheelRecord::Phase::Started) begin_wheel_sequence(in.pointer, in.input);
  const bool zero = record.dx == 0.0f && record.dy == 0.0f;
  // A still event matters for its phase alone: Started has been handled above, and Ended is
  // handled below.
  if (zero && record.phase == WheelRecord::Phase::Moved) return false;
  bool handled = false;
  if (!zero) {
    in.scroll.requests.apply(ClearAll{});
    // Read before route_step, which may queue this very step; read later, the step would find
    // itself waiting.
    const std::optional<std::uint32_t> queued = queued_wheel_latch(in.input);
    if (starts_new_latch(latch, record, now)) latch.restart(queued == latch.id);
    if (latch.state == WheelLatch::State::PhaseLess) {
      latch.latch_time = WheelLatch::kPhaseLessMark;
      latch.last_step = now;
    } else {
      latch.latch_time = now;
    }
    note_wheel_mode(latch, record, now);
    record.resumed =
        latch.state == WheelLatch::State::Resumed ||
        (latch.state == WheelLatch::State::Ended && latch.previous == WheelLatch::State::Resumed);
    route_step(in, record, queued, now);
    handled = true;
  }
  // Runs after routing, so a last step that still moves is handled before its gesture is closed.
  if (record.phase == WheelRecord::Phase::Ended) {
    // A second Ended in a row must not overwrite previous, from which phased tells what the
    // gesture was.
    if (latch.state != WheelLatch::State::Ended) latch.previous = latch.state;
    latch.state = WheelLatch::State::Ended;
    latch.latch_time = now;
  }
  return handled;
}

}  // namespace tarn
