/*
 * Feeds input and frame events to the autoscroll machine and carries out the effects it returns. A
 * middle press finds the containers and stores their node ids; pointer moves and frame steps turn
 * wake effects into deadlines. The frame step also applies scrolls to the stored offsets and
 * reports back when nothing moved, which stops the ticks. Machine state changes only through
 * events, so code here reads the state but does not write it.
 */
#include "tarn/runtime/input/autoscroll_entries.h"

#include <algorithm>

#include "tarn/runtime/input/autoscroll.h"
#include "tarn/runtime/input/autoscroll_cx.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/scrollable_ancestor.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

namespace ev = autoscroll_event;

AutoscrollOutcome send(AutoscrollRecord& autoscroll, const AutoscrollEvent& event) {
  return anchor_autoscroll_event(autoscroll.state, autoscroll.serial, event);
}

// Returns the node id rather than the index the lookup gives, so that later frames can find the
// scroll state by id.
std::optional<std::uint64_t> container_along(const HitCx& hit, const ScrollServices& scroll,
                                             Point p, bool horizontal) {
  const std::optional<std::uint32_t> at =
      scrollable_ancestor(hit, scroll, top_element_at(hit, p), horizontal);
  if (!at) return std::nullopt;
  return hit.tree.nodes[*at].node_id;
}

// A node no longer in the tree, or one without semantics, counts as not following the end.
bool follows_end_of(const RetainedTree& tree, std::uint64_t node_id) {
  const std::optional<std::uint32_t> index = node_index_of(tree, node_id);
  if (!index) return false;
  const RetainedNode& node = tree.nodes[*index];
  return node.semantics && (*node.semantics)->scroll == ScrollSetting::FollowsEnd;
}

// Moves one axis by `delta`, clamped to its range; true when it moved.
bool scroll_axis(const RetainedTree& tree, ScrollServices& scroll,
                 std::optional<std::uint64_t> node_id, double delta, bool horizontal) {
  // A zero delta leaves before the pin rule, so an axis that was not asked to move keeps its
  // phase.
  if (!node_id || delta == 0.0) return false;
  ScrollState* s = scroll.states.find(*node_id);
  if (s == nullptr) return false;
  double& offset = horizontal ? s->x : s->y;
  const double maximum = horizontal ? s->x_max : s->y_max;
  const double before = offset;
  // The inner max keeps the upper bound from falling below 0, which `std::clamp` does not allow.
  // With a maximum of 100, 95 plus 10 gives 100 and counts as moved; a further 10 stays at 100 and
  // does not.
  offset = std::clamp(offset + delta, 0.0, std::max(0.0, maximum));
  // Must follow the offset change, as it is given the new y. `offset` refers to that same y, so
  // the comparison below uses its value after this call.
  if (!horizontal) apply_pin_rule(s->phase, follows_end_of(tree, *node_id), s->y, s->y_max);
  return !(offset == before);
}

bool has_state(const ScrollServices& scroll, std::optional<std::uint64_t> node_id) {
  return node_id && scroll.states.find(*node_id) != nullptr;
}

}  // namespace

bool autoscroll_takes_press(AutoscrollRecord& autoscroll, AutoscrollButton button) {
  return send(autoscroll, ev::OtherPress{button}).consumed;
}

bool autoscroll_takes_release(AutoscrollRecord& autoscroll, AutoscrollButton button) {
  return send(autoscroll, ev::Release{button}).consumed;
}

bool autoscroll_middle_press(const HitCx& hit, const ScrollServices& scroll,
                             AutoscrollRecord& autoscroll, Point p) {
  const std::optional<std::uint64_t> horizontal = container_along(hit, scroll, p, true);
  const std::optional<std::uint64_t> vertical = container_along(hit, scroll, p, false);
  // One scrolling axis is enough to start; the other then stays without a container and has speed
  // 0.
  if (!horizontal && !vertical) return false;
  return send(autoscroll, ev::Press{horizontal, vertical, p, hit.motion.clock}).consumed;
}

void autoscroll_pointer_moved(AutoscrollRecord& autoscroll, Point p, double now,
                              std::vector<double>& deadlines) {
  if (!std::holds_alternative<anchor_autoscroll::Active>(autoscroll.state)) return;
  // The loop binds to a member of the returned temporary, which keeps the whole outcome alive
  // until the loop ends.
  for (const AutoscrollEffect& e : send(autoscroll, ev::Move{p, now}).effects)
    if (const auto* wake = std::get_if<autoscroll_effect::WakeAt>(&e))
      insert_wake_deadline(deadlines, wake->time);
}

void autoscroll_cancel(AutoscrollRecord& autoscroll) {
  (void)send(autoscroll, ev::Cancel{});
}

bool autoscroll_frame_step(const AutoscrollCx& in, double now) {
  const auto* active = std::get_if<anchor_autoscroll::Active>(&in.autoscroll.state);
  if (active == nullptr) return false;
  // One surviving container keeps the autoscroll going; `scroll_axis` returns false for the lost
  // one.
  const bool live =
      has_state(in.scroll, active->horizontal) || has_state(in.scroll, active->vertical);
  // The tick may cancel and replace the state `active` points into, so `active` must not be read
  // after this call. The effects carry their own container ids.
  const AutoscrollEffects effects =
      anchor_autoscroll_frame_tick(in.autoscroll.state, in.autoscroll.serial, now, live);
  bool wants_frames = false;
  for (const AutoscrollEffect& e : effects) {
    if (const auto* wake = std::get_if<autoscroll_effect::WakeAt>(&e)) {
      insert_wake_deadline(in.deadlines, wake->time);
      wants_frames = true;
    } else if (const auto* by = std::get_if<autoscroll_effect::ScrollBy>(&e)) {
      // A tick at the same clock as the move that started it has a time step of 0. Without this
      // check that empty scroll would look like a stall and stop the autoscroll before it began.
      if (by->dx == 0.0 && by->dy == 0.0) continue;
      const bool moved_x = scroll_axis(in.tree, in.scroll, by->horizontal, by->dx, true);
      const bool moved_y = scroll_axis(in.tree, in.scroll, by->vertical, by->dy, false);
      // Both axes must fail to move: at the bottom of a page, sideways scrolling still goes on.
      // The wake that comes with this scroll is still recorded, so one more frame runs, finds no
      // tick due and returns false.
      if (!moved_x && !moved_y) (void)send(in.autoscroll, ev::Stalled{});
    }
  }
  return wants_frames;
}

}  // namespace tarn
