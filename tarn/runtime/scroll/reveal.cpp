/*
 * Scrolls containers so that a named element, text mark or list row comes into view. `reveal`
 * drives it: the vertical part jumps the offset to its goal, has virtual lists build the rows
 * needed there and repeats while such rebuilds happen, then the horizontal part follows at once.
 * For an animated reveal the offset is finally set back towards where it began, and a spring is
 * started to the goal already found. A list commit can change the tree, so the scroll state and
 * node index are looked up again by node id after one.
 */
#include "tarn/runtime/scroll/reveal.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/scroll/list_rows.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/runtime/scroll/offsets_step.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_pass.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// 2π over the default spring's 0.32 s response.
constexpr float kDefaultOmega = 19.634954f;
constexpr std::uint32_t kRetries = 8;

// The target's place in its container's content: its top and height.
struct Band {
  double pos = 0.0;
  double len = 0.0;
};

struct Placed {
  std::uint32_t container = 0;
  Band band;
  double content = 0.0;  // how far the container's live children reach
  double viewport = 0.0;
};

// A row of a virtual list that is not built, placed by the list's heights.
std::optional<Placed> place_list_row(const ScrollPassCx& pass, const RevealRequest& request) {
  const ScrollCx& cx = pass.records;
  const std::optional<ListRowPlace> row =
      find_list_row(cx, pass.lists, request.name, request.scope);
  if (!row) return std::nullopt;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::uint32_t c = 0; c < nodes.size(); ++c) {
    if (nodes[c].path == row->container_path && nodes[c].semantics)
      return Placed{c, Band{row->top, row->height}, row->content_end, row->viewport};
  }
  return std::nullopt;
}

std::optional<Placed> place_target(const ScrollPassCx& pass, const RevealRequest& request) {
  const ScrollCx& cx = pass.records;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  std::optional<std::uint32_t> node = find_node_by_name(cx, request.scope, request.name);
  double top = 0.0;
  double height = 0.0;
  if (node) {
    top = nodes[*node].laid_rect[1];
    height = nodes[*node].size.y;
  } else if (const auto mark = named_span_box(cx, request.name, request.scope);
             mark && !cx.in_exit(mark->node)) {
    node = mark->node;
    top = mark->box[1];
    height = std::max(mark->box[3] - mark->box[1], 0.0f);
  }
  if (!node || !nodes[*node].parent) return place_list_row(pass, request);
  // The search starts at the parent, so a target that scrolls itself is revealed in the container
  // around it. A target with no scroller above it is tried as a list row instead.
  const std::optional<std::uint32_t> c = vertical_scroller_from(nodes, nodes[*node].parent);
  if (!c) return place_list_row(pass, request);
  const double c_top = nodes[*c].laid_rect[1];
  double content = 0.0;
  // Counts on children following their parent in the node order; leaving children add nothing to
  // the content's reach.
  for (std::uint32_t i = *c + 1; i < nodes.size(); ++i)
    if (nodes[i].parent == *c && !cx.in_exit(i))
      content = std::max(content, static_cast<double>(nodes[i].laid_rect[3]) - c_top);
  return Placed{*c, Band{top - c_top, height}, content, nodes[*c].size.y};
}

// The offset that shows the band in a viewport `l` high at offset `x`: the
// nearest edge with the margin (cut to half the free space), or centred.
double aligned_offset(Band b, double l, double x, float margin, bool center) {
  // For a 100-point band at 500 in a 400-point viewport with margin 20, the padded band runs from
  // 480 to 620: offset 0 scrolls to 220, offset 600 goes back to 480, and offset 300 stays.
  const double free = std::max((l - b.len) * 0.5, 0.0);
  if (center) return std::max(b.pos - free, 0.0);
  // A NaN margin takes the whole free space, which centres a band that fits from either side; a
  // band taller than the viewport gets no margin.
  const double g = std::isnan(margin) ? free : std::min(free, static_cast<double>(margin));
  const double lo = b.pos - g;
  const double hi = b.pos + b.len + g;
  if (x >= lo && hi >= x + l) return x;
  if (x > lo) return lo;
  if (hi > x + l) return hi - l;
  return x;
}

struct Span {
  std::uint32_t node = 0;
  float left = 0.0f;
  float width = 0.0f;
};

// The target's left edge and width as laid out: its element, else the box
// around the text marks it names.
std::optional<Span> horizontal_span(const ScrollCx& cx, const RevealRequest& request) {
  if (const std::optional<std::uint32_t> i = find_node_by_name(cx, request.scope, request.name)) {
    const RetainedNode& n = cx.tree.nodes[*i];
    return Span{*i, n.laid_rect[0], n.size.x};
  }
  const std::optional<NamedSpanBox> marks = named_span_box(cx, request.name, request.scope);
  if (!marks || cx.in_exit(marks->node)) return std::nullopt;
  return Span{marks->node, marks->box[0], std::max(marks->box[2] - marks->box[0], 0.0f)};
}

bool scrolls_sideways(const RetainedNode& node) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  return s.scroll != ScrollSetting::None && s.scroll_axes != ScrollAxes::Vertical &&
         !s.hidden_from_reveals;
}

std::optional<std::uint32_t> horizontal_scroller_above(const std::vector<RetainedNode>& nodes,
                                                       std::uint32_t node) {
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (scrolls_sideways(nodes[*at])) return at;
  return std::nullopt;
}

// The sideways part of a reveal, always at once.
void reveal_horizontal(const ScrollCx& cx, const RevealRequest& request) {
  const std::optional<Span> target = horizontal_span(cx, request);
  if (!target) return;
  const std::optional<std::uint32_t> container =
      horizontal_scroller_above(cx.tree.nodes, target->node);
  if (!container) return;
  const RetainedNode& c = cx.tree.nodes[*container];
  ScrollState* state = cx.scroll.states.find(c.node_id);
  if (state == nullptr) return;
  // Right-to-left offsets count from the right edge: with the container's edge at 500 and a target
  // from 380 to 480 the position is 20.
  const double p =
      c.rtl ? c.laid_rect[2] - (target->left + target->width) : target->left - c.laid_rect[0];
  const double maximum = std::max(scroll_x_max(cx, *container), 0.0);
  state->x_max = maximum;
  const double to = std::clamp(aligned_offset(Band{p, target->width}, c.size.x, state->x,
                                              (*c.semantics)->reveal_margin, false),
                               0.0, maximum);
  if (to == state->x) return;
  state->x = to;
  state->x_motion = ScrollIdle{};
  scroll_phase_step(state->phase, phase_event::Moved{});
}

// A row the reveal could place only by its list's heights and that is still
// not built once its repeats ran out: the frame brings it into view again
// after its next commit, which builds it there.
void keep_unbuilt_row(const ScrollPassCx& pass, const RevealRequest& request) {
  const ScrollCx& cx = pass.records;
  if (find_node_by_name(cx, request.scope, request.name)) return;
  if (const auto mark = named_span_box(cx, request.name, request.scope);
      mark && !cx.in_exit(mark->node))
    return;
  const std::optional<ListRowPlace> row =
      find_list_row(cx, pass.lists, request.name, request.scope);
  if (!row) return;
  ListEntry* entry = pass.lists.find_entry(row->list_path);
  if (entry && !entry->list.has_built_row(row->row_key)) entry->pending_reveal = row->row_key;
}

}  // namespace

// `d` is the offset minus the goal, so opposite signs mean heading for the goal. The cap is the
// speed above which a critically damped spring crosses its goal: with `d` 10 and omega 20, -500
// becomes -200, while -100 and +500 pass unchanged.
float capped_scroll_velocity(float u, float d, float omega) {
  if (u * d < 0.0f && std::abs(u) > omega * std::abs(d))
    return omega * std::abs(d) * (d > 0.0f ? -1.0f : 1.0f);
  return u;
}

bool scroll_motion_allowed(const MotionState& motion) {
  return !settle_at_once(motion);
}

// The zero-time step brings maxima and offsets in line with the newly committed tree. True tells
// the caller that earlier placements may be stale.
bool rebuild_moved_lists(const ScrollPassCx& pass, std::uint8_t urgency) {
  if (!any_list_needs_rows(pass.records, pass.lists)) return false;
  pass.commit_moved_lists(urgency);
  scroll_offsets_step(pass.records, 0.0f, false);
  return true;
}

RevealVertical reveal_vertical(const ScrollPassCx& pass, const RevealRequest& request, bool first,
                               bool rebuild_urgent) {
  const ScrollCx& cx = pass.records;
  std::optional<Placed> placed = place_target(pass, request);
  if (!placed) return {};
  const RetainedNode& container = cx.tree.nodes[placed->container];
  const std::string container_path(container.path);
  const StickyCover stuck = sticky_cover(cx, container_path, request.name);
  if (!stuck.needed) return {};
  Band band = placed->band;
  // A sticky cover of 30 turns a band of 40 at 500 into one of 70 at 470, so that aligning its top
  // leaves the target itself below the cover.
  band.pos -= stuck.cover;
  band.len += stuck.cover;
  const Semantics& semantics = **container.semantics;
  const bool stick = semantics.scroll == ScrollSetting::FollowsEnd;
  const std::uint64_t id = container.node_id;
  ScrollState* state = cx.scroll.states.find(id);
  if (!state) return {};
  const double max = std::max(scroll_y_max(cx, placed->container), 0.0);
  RevealVertical out;
  if (first) {
    // Read before the halt, so that `reveal` can pass a running spring's speed on to the new one.
    if (const auto* spring = std::get_if<ScrollPhase::Spring>(&state->phase.motion)) {
      out.tag = RevealVertical::kSpring;
      out.velocity = spring->velocity;
    } else {
      out.tag = RevealVertical::kNotSpring;
    }
    scroll_phase_step(state->phase, phase_event::Halt{});
  }
  state->y_max = max;
  const double x = state->y;
  // Uses the band without the sticky cover, because it only tells whether the target itself
  // reaches the end of the content.
  const double raw =
      aligned_offset(placed->band, placed->viewport, x, semantics.reveal_margin, request.center);
  const double next = std::clamp(
      aligned_offset(band, placed->viewport, x, semantics.reveal_margin, request.center), 0.0, max);
  const double e = std::max(placed->content - placed->viewport, 0.0);
  // The follow flag needs a container that follows its end, that is pinned or headed there, and a
  // target that reaches it: with content 1000 and viewport 400 the end is 600, and a raw offset
  // from 599.5 up counts.
  const bool at_end = stick && (state->phase.is<ScrollPhase::Pinned>() || next >= max - 0.5) &&
                      std::min(e, std::max(raw, 0.0)) >= e - 0.5;
  out.container_id = id;
  out.previous = x;
  out.height = placed->viewport;
  const std::optional<ScrollTo> answer = cx.scroll.requests.apply(
      RevealStep{container_path, x, next, first, static_cast<std::uint8_t>(request.center ? 1 : 0),
                 static_cast<std::uint8_t>(at_end ? 1 : 0), request.name, request.scope});
  // No answer means a repeat came within half a point of the offset already set, which ends the
  // repeats.
  if (!answer) return out;
  if (!answer->move) {
    state->phase.motion = ScrollPhase::Idle{};
    return out;
  }
  state->y = answer->target;
  state->phase.motion = ScrollPhase::Idle{};
  scroll_phase_step(state->phase, phase_event::Moved{});
  if (rebuild_moved_lists(pass, rebuild_urgent ? 2 : 0)) {
    // The commit and its step may change the maximum and the motion, so both are set again; the
    // repeat then places the target with the rows now built.
    if (ScrollState* again = cx.scroll.states.find(id)) {
      if (const std::optional<std::uint32_t> at = node_index_of(cx.tree, id))
        again->y_max = std::max(scroll_y_max(cx, *at), 0.0);
      again->phase.motion = ScrollPhase::Idle{};
    }
    out.retry = true;
  }
  return out;
}

void reveal(const ScrollPassCx& pass, const RevealRequest& request, bool instant) {
  const ScrollCx& cx = pass.records;
  const bool allowed = scroll_motion_allowed(cx.motion);
  const bool animate = request.animate && !instant && allowed;
  // Comes out the same as the `instant || animate` given to the repeats: set for an instant or
  // animated reveal, unset for a plain one.
  const bool rebuild_urgent = request.animate ? instant || allowed : instant;
  const RevealVertical first = reveal_vertical(pass, request, true, rebuild_urgent);
  bool retry = first.retry;
  // At most eight repeats follow the first pass, so rows that keep shifting the target cannot hold
  // the loop.
  for (std::uint32_t i = 0; retry && i < kRetries; ++i)
    retry = reveal_vertical(pass, request, false, instant || animate).retry;
  if (!animate && first.tag != RevealVertical::kNothing) keep_unbuilt_row(pass, request);
  reveal_horizontal(cx, request);
  if (!animate || first.tag == RevealVertical::kNothing) return;
  ScrollState* state = cx.scroll.states.find(first.container_id);
  if (!state) return;
  const double cur = state->y;
  if (std::abs(cur - first.previous) <= 0.5) return;
  // The motion starts at most two viewport heights away.
  state->y = std::clamp(first.previous, cur - 2.0 * first.height, cur + 2.0 * first.height);
  const float u = first.tag == RevealVertical::kSpring ? first.velocity : 0.0f;
  // From offset 0 to a goal of 5000 with a 600-point viewport the start is 3800, so `d` is -1200.
  const auto d = static_cast<float>(state->y - cur);
  // The phase's end mark and flags stay; only its motion becomes the spring.
  state->phase.motion = ScrollPhase::Spring{1, cur, capped_scroll_velocity(u, d, kDefaultOmega)};
  // Clears settings left by an earlier spring, as the cap above was worked out for the default
  // one.
  state->spring_duration.reset();
  state->spring_bounce = 0.0f;
  scroll_phase_step(state->phase, phase_event::Moved{});
  // The offset now stands at the start of the motion, so lists may need rows there as well as at
  // the goal.
  rebuild_moved_lists(pass, 2);
}

}  // namespace tarn
