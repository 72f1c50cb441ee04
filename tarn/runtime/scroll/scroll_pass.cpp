/*
 * Turns the requests queued in a HandlerCx into new offsets and phases of scroll containers.
 * scroll_pass takes the lists out in turn and hands reveals to reveal, the other kinds to
 * run_scroll_to_end, run_pages and run_scroll_tos. Those three first run a zero-time offsets step,
 * then write to the containers' ScrollState, then call rebuild_moved_lists, as a new offset can
 * move a virtual list's window. A rebuild can change maxima and places, so ends and scroll-tos are
 * applied again after it, a bounded number of times.
 */
#include "tarn/runtime/scroll/scroll_pass.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/scroll/caret_view.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/reveal.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Applying a target again after a rebuild can move the window once more; this bound ends the loop
// even when it does not settle.
constexpr std::uint32_t kRebuildRepeats = 3;

bool urgent(const HandlerCx& cx) {
  return cx.urgency >= 1 && cx.urgency <= 3;
}

bool sticks_to_end(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll == ScrollSetting::FollowsEnd;
}

// The vertical scroll container that holds, or is, the element named.
std::optional<std::uint32_t> container_for(const ScrollCx& records, std::string_view name) {
  const std::optional<std::uint32_t> node = find_node_by_name(records, std::nullopt, name);
  if (!node) return std::nullopt;
  return vertical_scroller_from(records.tree.nodes, node);
}

// What a container was doing before the jump to its end overwrote it. It is kept by node id and
// looked up again, since rebuilds run between the snapshot and its use.
struct EndTarget {
  std::uint64_t id = 0;
  double height = 0.0;
  double old = 0.0;
  bool animate = false;
  bool stick = false;
  bool was_spring = false;
  float velocity = 0.0f;
};

void to_max_again(const ScrollCx& records, const std::vector<EndTarget>& targets) {
  for (const EndTarget& t : targets)
    if (ScrollState* s = records.scroll.states.find(t.id)) s->y = s->y_max;
}

// Lands at the end, or springs there from at most two viewports before it.
void settle_end(const ScrollCx& records, const EndTarget& t, bool allowed) {
  ScrollState* s = records.scroll.states.find(t.id);
  if (!s) return;
  const double max = s->y_max;
  // The negated comparison also lets a NaN old offset animate. A container already within 0.5 of
  // its end is simply placed there.
  if (t.animate && allowed && !(max - t.old <= 0.5)) {
    // With a maximum of 5000 and a height of 600 the earliest start is 3800: from 1000 the view
    // skips to 3800 and springs, from 4500 it springs from where it was.
    const double start = max - 2.0 * t.height;
    s->y = std::isnan(t.old) ? start : std::max(t.old, start);
    // A spring that was already running hands its speed on, so asking again does not make the
    // motion start from rest.
    s->phase.motion =
        ScrollPhase::Spring{ScrollPhase::Spring::kToEnd, 0.0, t.was_spring ? t.velocity : 0.0f};
    // Clears the response and bounce that an earlier scroll to offsets may have left in the state.
    s->spring_duration.reset();
    s->spring_bounce = 0.0f;
    return;
  }
  s->y = max;
  if (t.stick) {
    scroll_phase_step(s->phase, phase_event::Pin{});
  } else {
    // Set directly because run_scroll_to_end pinned the phase, and Halt would leave a pinned phase
    // alone.
    s->phase.motion = ScrollPhase::Idle{};
  }
}

void run_scroll_to_end(const ScrollPassCx& pass, std::vector<ScrollToEndRequest> requests) {
  const ScrollCx& records = pass.records;
  scroll_offsets_step(records, 0.0f, false);
  std::vector<EndTarget> targets;
  for (const ScrollToEndRequest& r : requests) {
    const std::optional<std::uint32_t> c = container_for(records, r.name);
    if (!c) continue;
    const RetainedNode& node = records.tree.nodes[*c];
    ScrollState* s = records.scroll.states.find(node.node_id);
    if (!s) continue;
    // The spring has to be read before the Pin below, which replaces the motion that holds it.
    const auto* spring = std::get_if<ScrollPhase::Spring>(&s->phase.motion);
    targets.push_back(EndTarget{node.node_id, node.size.y, s->y, r.animate, sticks_to_end(node),
                                spring != nullptr, spring ? spring->velocity : 0.0f});
    // Even an animated request jumps first, so that the lists are built at the end and y_max is
    // taken from there before settle_end chooses where the spring starts. The pin is provisional:
    // settle_end takes it back from containers that do not follow their end.
    s->y = s->y_max;
    scroll_phase_step(s->phase, phase_event::Pin{});
  }
  for (std::uint32_t i = 0; i < kRebuildRepeats && rebuild_moved_lists(pass, 0); ++i)
    to_max_again(records, targets);
  const bool allowed = scroll_motion_allowed(records.motion);
  for (const EndTarget& t : targets)
    settle_end(records, t, allowed);
  // An animated target was moved back by up to two viewports, so the lists may need the rows
  // around that start.
  rebuild_moved_lists(pass, 0);
}

void run_pages(const ScrollPassCx& pass, std::vector<PageRequest> requests) {
  const ScrollCx& records = pass.records;
  scroll_offsets_step(records, 0.0f, false);
  for (const PageRequest& r : requests) {
    const std::optional<std::uint32_t> c = container_for(records, r.name);
    if (!c) continue;
    const RetainedNode& node = records.tree.nodes[*c];
    ScrollState* s = records.scroll.states.find(node.node_id);
    if (!s) continue;
    const float page = 0.9f * node.size.y;
    // A page is nine tenths of the height, which leaves a tenth of the old view visible: at height
    // 600 one page moves 540, and one page back from 300 stops at 0. Requests for the same
    // container add up, since each starts from the offset the last one left.
    s->y = std::clamp(s->y + static_cast<double>(r.pages) * page, 0.0, s->y_max);
    // Paging to the end pins a container that follows its end; paging away from it releases the
    // pin.
    apply_pin_rule(s->phase, sticks_to_end(node), s->y, s->y_max);
  }
  rebuild_moved_lists(pass, 0);
}

// An element named again after a rebuild moved it.
struct Reresolve {
  std::string name;
  // Index of the element's entry in ScrollTos::targets; it stays valid because entries are only
  // appended.
  std::size_t target = 0;
  float y = 0.0f;
  ScrollToRule rule = ScrollToRule::Top;
};

// The jumps to apply, and which of them depend on an element's place. Plain offsets have no entry
// in the second list and are applied again unchanged.
struct ScrollTos {
  std::vector<OffsetRequest> targets;
  std::vector<Reresolve> again;
};

// The response must be finite and above 0 because spring_start divides by it; a request that fails
// this jumps instead.
bool usable(const std::optional<ScrollToSpring>& spring) {
  return spring && std::isfinite(spring->response) && spring->response > 0.0f;
}

// A motion other than a glide or a spring reports 0, so a spring that replaces momentum starts
// from rest.
float current_speed(const ScrollPhase& phase) {
  if (const auto* glide = std::get_if<GlidePlan>(&phase.motion))
    return static_cast<float>(glide_velocity(*glide).velocity);
  if (const auto* spring = std::get_if<ScrollPhase::Spring>(&phase.motion)) return spring->velocity;
  return 0.0f;
}

// An element's place by key: its container jumps there.
void to_element(const ScrollPassCx& pass, const ScrollToRequest& r, ScrollTos& out) {
  const ScrollCx& records = pass.records;
  const float y = r.y.value_or(0.0f);
  const std::optional<ScrollTarget> t =
      scroll_target_for_key(records, pass.lists, r.name, y, r.rule);
  if (!t) return;
  const std::uint64_t id = records.tree.nodes[t->container].node_id;
  // The index is taken before the push below, so it names the entry that push adds.
  out.again.push_back(Reresolve{r.name, out.targets.size(), y, r.rule});
  out.targets.push_back(OffsetRequest{id, false, t->offset});
  // Ends a running motion, which would otherwise carry the offset on after the jump; Halt leaves a
  // pinned phase as it is.
  if (ScrollState* s = records.scroll.states.find(id))
    scroll_phase_step(s->phase, phase_event::Halt{});
}

float horizontal_speed(const ScrollMotion& motion) {
  if (const auto* glide = std::get_if<GlidePlan>(&motion))
    return static_cast<float>(glide_velocity(*glide).velocity);
  if (const auto* spring = std::get_if<ScrollSpring>(&motion)) return spring->velocity;
  return 0.0f;
}

bool scrolls_along(const RetainedNode& node, bool x, bool y) {
  if (!node.semantics || (*node.semantics)->scroll == ScrollSetting::None) return false;
  const ScrollAxes axes = (*node.semantics)->scroll_axes;
  // When both axes are asked for, a container that scrolls just one of them will do; to_offsets
  // then skips the axis it lacks.
  if (x && y) return true;
  return x ? axes != ScrollAxes::Vertical : axes != ScrollAxes::Horizontal;
}

// The nearest container, the node itself first, that scrolls the axes
// the request gives.
std::optional<std::uint32_t> offsets_container(const std::vector<RetainedNode>& nodes,
                                               std::uint32_t node, bool x, bool y) {
  for (std::optional<std::uint32_t> at = node; at; at = nodes[*at].parent)
    if (scrolls_along(nodes[*at], x, y)) return at;
  return std::nullopt;
}

// Where an axis is sent: the clamped target's distance from the offset
// and, springing, the offset moved to at most two views from it and the
// speed it keeps.
struct AxisSpring {
  double start = 0.0;
  float velocity = 0.0f;
};
std::optional<AxisSpring> spring_start(double offset, double target, double max, double view,
                                       float speed, float response) {
  // Bounded from above only: the targets passed in come from non_negative.
  const double t = std::min(target, max);
  // No spring for a distance of up to 0.5; the caller then takes its jump path.
  if (std::abs(t - offset) <= 0.5) return std::nullopt;
  // From offset 0 to a target of 5000 with a view of 600 the start is 3800, and the speed is
  // capped for a distance of -1200.
  const double start = std::clamp(offset, t - 2.0 * view, t + 2.0 * view);
  const auto omega = static_cast<float>(2.0 * std::numbers::pi / response);
  return AxisSpring{start, capped_scroll_velocity(speed, static_cast<float>(start - t), omega)};
}

double non_negative(float v) {
  // Infinity passes through and ends up at the maximum, where the target is bounded.
  return v > 0.0f ? static_cast<double>(v) : 0.0;  // NaN too
}

// Offsets of the element's container, on the axes the request gives.
void to_offsets(const ScrollCx& records, const ScrollToRequest& r, bool allowed, ScrollTos& out) {
  if (!r.x && !r.y) return;
  std::optional<std::uint32_t> node = find_node_by_name(records, std::nullopt, r.name);
  // A name that belongs to no element may be that of a text mark; the node holding the mark then
  // stands in, unless it is playing its exit.
  if (!node) {
    const auto mark = named_span_box(records, r.name, std::nullopt);
    if (mark && !records.in_exit(mark->node)) node = mark->node;
  }
  if (!node) return;
  const std::optional<std::uint32_t> c =
      offsets_container(records.tree.nodes, *node, r.x.has_value(), r.y.has_value());
  if (!c) return;
  const RetainedNode& container = records.tree.nodes[*c];
  ScrollState* s = records.scroll.states.find(container.node_id);
  if (!s) return;
  const bool animate = usable(r.spring) && allowed;
  if (animate) {
    // The state has one response and one bounce, so they are set once here for whichever axes
    // spring.
    s->spring_duration = r.spring->response;
    s->spring_bounce = r.spring->bounce;
  }
  const ScrollAxes axes = (*container.semantics)->scroll_axes;
  if (r.x && axes != ScrollAxes::Vertical) {
    const double target = non_negative(*r.x);
    const std::optional<AxisSpring> sp =
        animate ? spring_start(s->x, target, s->x_max, container.size.x,
                               horizontal_speed(s->x_motion), r.spring->response)
                : std::nullopt;
    if (sp) {
      s->x = sp->start;
      // Keeps the unbounded target: step_spring bounds it by the maximum of the moment, so content
      // that grows during the motion lets it travel further.
      s->x_motion = ScrollSpring{target, sp->velocity};
    } else {
      // The jump itself waits for apply_offset_requests; the old motion is dropped here so that it
      // does not move the offset again.
      s->x_motion = ScrollIdle{};
      out.targets.push_back(OffsetRequest{container.node_id, true, target});
    }
  }
  if (r.y && axes != ScrollAxes::Horizontal) {
    const double target = non_negative(*r.y);
    const std::optional<AxisSpring> sp =
        animate ? spring_start(s->y, target, s->y_max, container.size.y, current_speed(s->phase),
                               r.spring->response)
                : std::nullopt;
    if (sp) {
      s->y = sp->start;
      s->phase.motion = ScrollPhase::Spring{1, target, sp->velocity};
    } else {
      scroll_phase_step(s->phase, phase_event::Halt{});
      out.targets.push_back(OffsetRequest{container.node_id, false, target});
    }
  }
}

void run_scroll_tos(const ScrollPassCx& pass, std::vector<ScrollToRequest> requests) {
  const ScrollCx& records = pass.records;
  scroll_offsets_step(records, 0.0f, false);
  const bool allowed = scroll_motion_allowed(records.motion);
  ScrollTos tos;
  for (const ScrollToRequest& r : requests) {
    if (r.rule == ScrollToRule::Offsets) {
      to_offsets(records, r, allowed, tos);
    } else {
      to_element(pass, r, tos);
    }
  }
  const auto apply = [&] {
    apply_offset_requests(records.scroll.states, records.tree.nodes, records.tree.node_ids,
                          records.motion.clock, tos.targets);
  };
  apply();
  for (std::uint32_t i = 0; i < kRebuildRepeats && rebuild_moved_lists(pass, 2); ++i) {
    // Rows built by the rebuild can shift the element, so its offset is worked out anew. An
    // element that no longer resolves keeps its last target.
    for (const Reresolve& e : tos.again)
      if (const auto t = scroll_target_for_key(records, pass.lists, e.name, e.y, e.rule))
        tos.targets[e.target].target = t->offset;
    apply();
  }
}

bool has_requests(const HandlerCx& cx) {
  return !cx.reveal_requests.empty() || !cx.scroll_to_end_requests.empty() ||
         !cx.page_requests.empty() || !cx.scroll_to_requests.empty();
}

}  // namespace

void scroll_pass(const ScrollPassCx& pass, HandlerCx& cx, bool caret) {
  const ScrollCx& records = pass.records;
  if (!caret && !has_requests(cx)) return;
  // Anchors captured before a programmatic scroll would pull it back.
  records.scroll.requests.apply(ClearAll{});
  // Noted before the lists are emptied, because the last step needs it too.
  const bool scrolls = !cx.scroll_to_end_requests.empty() || !cx.page_requests.empty() ||
                       !cx.scroll_to_requests.empty();
  const bool instant = urgent(cx);
  for (const RevealRequest& r : std::exchange(cx.reveal_requests, {}))
    reveal(pass, r, instant);
  // Returning here keeps the holds of reveals that came without other scrolls.
  if (!scrolls && !caret) return;
  scroll_offsets_step(records, 0.0f, false);
  if (caret && keep_caret_in_view(pass)) rebuild_moved_lists(pass, 0);
  // Without animate or a spring, settle_end and to_offsets take their jump paths.
  if (instant) {
    for (ScrollToEndRequest& r : cx.scroll_to_end_requests)
      r.animate = false;
    for (ScrollToRequest& r : cx.scroll_to_requests)
      r.spring.reset();
  }
  if (!cx.scroll_to_end_requests.empty())
    run_scroll_to_end(pass, std::exchange(cx.scroll_to_end_requests, {}));
  if (!cx.page_requests.empty()) run_pages(pass, std::exchange(cx.page_requests, {}));
  if (!cx.scroll_to_requests.empty())
    run_scroll_tos(pass, std::exchange(cx.scroll_to_requests, {}));
  // Reveals made beside other scrolls keep no hold on the view.
  if (scrolls) records.scroll.requests.apply(ClearReveals{});
}

}  // namespace tarn
