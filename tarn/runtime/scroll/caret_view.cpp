/*
 * Moves the scroll containers around the focused field by the least distance that shows its caret.
 * keep_caret_in_view finds the field by its path, gets the caret's box and runs keep_on_axis for
 * each axis. That finds the nearest container scrolling that way, turns the laid-out caret
 * position into the drawn one and applies the delta to the container's state. The two axes may end
 * at different containers, and a vertical move comes first, so the horizontal pass sees its
 * result.
 */
#include "tarn/runtime/scroll/caret_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/scroll/scroll_pass.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

enum class Axis : std::uint8_t { Vertical, Horizontal };

bool scrolls_along(const RetainedNode& node, Axis axis) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  if (s.scroll == ScrollSetting::None) return false;
  // A setting that names neither axis alone scrolls along both.
  return axis == Axis::Vertical ? s.scroll_axes != ScrollAxes::Horizontal
                                : s.scroll_axes != ScrollAxes::Vertical;
}

bool anchored(const RetainedNode& node) {
  return node.anchor() != nullptr;
}

// The container from the caret's parent up; an anchored element or the
// root ends the walk without one.
std::optional<std::uint32_t> caret_container(const std::vector<RetainedNode>& nodes,
                                             std::uint32_t caret, Axis axis) {
  if (!nodes[caret].parent || anchored(nodes[caret])) return std::nullopt;
  for (std::optional<std::uint32_t> at = nodes[caret].parent; at; at = nodes[*at].parent) {
    if (scrolls_along(nodes[*at], axis)) return at;
    if (!nodes[*at].parent || anchored(nodes[*at])) return std::nullopt;
  }
  return std::nullopt;
}

// The offset on the axis of every scrolled node from the caret's parent up
// to the container: how far the caret is drawn from where it was laid out,
// relative to the container.
double scrolled_between(const ScrollPassCx& pass, std::uint32_t caret, std::uint32_t container,
                        Axis axis) {
  const std::vector<RetainedNode>& nodes = pass.records.tree.nodes;
  double sum = 0.0;
  // The offset is added before the break, so the container's own counts along with those of
  // scrollers nested inside it. A mirrored node's x counts negative.
  for (std::optional<std::uint32_t> at = nodes[caret].parent; at; at = nodes[*at].parent) {
    if (const ScrollState* s = pass.records.scroll.states.find(nodes[*at].node_id))
      sum += axis == Axis::Vertical ? s->y : (nodes[*at].reversed_x ? -s->x : s->x);
    if (*at == container) break;
  }
  return sum;
}

// How far the container must move so that the caret with its margins
// shows; none when it shows, or when it cannot show whole.
std::optional<double> caret_delta(double p, double s, double view, float margin) {
  // The margin is cut to half the free space, so caret and margins fit together. In a view of 100,
  // a caret 20 tall with margin 60 gets 40 on each side.
  const double room = std::max(0.0, (view - s) * 0.5);
  const double m = std::min(std::isnan(margin) ? 0.0 : static_cast<double>(margin), room);
  const double low = p - m;
  const double high = p + s + m;
  if (low <= 0.0 && high >= view) return std::nullopt;
  // In a view of 100 with a caret of 20 and margin 8, a position of -5 gives -13 and one of 90
  // gives 18; anything from 8 to 72 needs no move.
  double delta = 0.0;
  if (low < 0.0) {
    delta = low;
  } else if (high > view) {
    delta = high - view;
  }
  if (delta == 0.0) return std::nullopt;
  return delta;
}

// One axis; true when the vertical offset moved.
bool keep_on_axis(const ScrollPassCx& pass, std::uint32_t caret, const CaretBox& box, Axis axis) {
  const std::vector<RetainedNode>& nodes = pass.records.tree.nodes;
  const std::optional<std::uint32_t> c = caret_container(nodes, caret, axis);
  if (!c) return false;
  const RetainedNode& container = nodes[*c];
  ScrollState* state = pass.records.scroll.states.find(container.node_id);
  if (state == nullptr) return false;
  const bool vertical = axis == Axis::Vertical;
  const double start = vertical ? container.laid_rect[1] : container.laid_rect[0];
  const double view =
      vertical ? container.laid_rect[3] - start : container.laid_rect[2] - container.laid_rect[0];
  // The caret's drawn position from the container's start: a box at 700 in a container at 100,
  // scrolled by 250 in all, lies at 350.
  const double p = (vertical ? box[1] : box[0]) - start - scrolled_between(pass, caret, *c, axis);
  const std::optional<double> delta =
      caret_delta(p, vertical ? box[3] : box[2], view, (*container.semantics)->reveal_margin);
  if (!delta) return false;
  if (vertical) {
    state->y = std::clamp(state->y + *delta, 0.0, std::max(state->y_max, 0.0));
    // The pin is judged on the new offset, so this follows the clamp.
    apply_pin_rule(state->phase, (*container.semantics)->scroll == ScrollSetting::FollowsEnd,
                   state->y, state->y_max);
    return true;
  }
  // The delta is in drawn direction, while a mirrored container's offset counts the other way: a
  // delta of 12 lowers x by 12.
  const double signed_delta = container.reversed_x ? -*delta : *delta;
  state->x = std::clamp(state->x + signed_delta, 0.0, std::max(state->x_max, 0.0));
  // A sideways motion still running would carry the offset on from here, so it ends.
  state->x_motion = ScrollIdle{};
  scroll_phase_step(state->phase, phase_event::Moved{});
  return false;
}

}  // namespace

bool keep_caret_in_view(const ScrollPassCx& pass) {
  if (!pass.focused_path) return false;
  const std::vector<RetainedNode>& nodes = pass.records.tree.nodes;
  const auto at = std::ranges::find(nodes, *pass.focused_path, &RetainedNode::path);
  if (at == nodes.end()) return false;
  const auto caret = static_cast<std::uint32_t>(at - nodes.begin());
  const std::optional<CaretBox> box =
      caret_box(*at, at->laid_rect, pass.records.metrics.scale_factor, pass.field_scroll);
  if (!box) return false;
  const bool moved = keep_on_axis(pass, caret, *box, Axis::Vertical);
  keep_on_axis(pass, caret, *box, Axis::Horizontal);
  return moved;
}

}  // namespace tarn
