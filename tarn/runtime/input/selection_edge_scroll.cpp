/*
 * Turns a pointer held at a container's edge into scroll steps and a growing selection. Pointer
 * moves, frame ticks and the stage after paint each measure the edge band and feed an event to the
 * session machine kept in the selection tracking. The effects it returns are then applied to the
 * scroll state, the selection and the wake times. The machine's phase is the state shared between
 * these calls: a frame tick makes a step, and the stage after paint has to report it as applied.
 */
#include "tarn/runtime/input/selection_edge_scroll.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "tarn/runtime/input/drag_select.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The pointer counts as at the edge from this far inside the band.
constexpr float kEdgeZone = 1.0f;
// Distances past the zone's start count as at least this.
constexpr float kMinimumDistance = 8.0f;
constexpr float kSpeedPerPoint = 10.0f;
constexpr float kSpeedCap = 4000.0f;
// A band this thin or thinner never scrolls.
constexpr float kSmallestBand = 2.0f;

bool scrolls_vertically(const RetainedNode& node) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  return s.scroll != ScrollSetting::None && s.scroll_axes != ScrollAxes::Horizontal;
}

// The search starts at the element itself, so text that scrolls on its own is its own container.
std::optional<std::uint32_t> vertical_container(const RetainedTree& tree, std::uint32_t from) {
  for (std::optional<std::uint32_t> at = from; at; at = tree.nodes[*at].parent)
    if (scrolls_vertically(tree.nodes[*at])) return at;
  return std::nullopt;
}

// Window y coordinates. Bottom may lie above top when nothing of the container shows, which the
// caller has to check.
struct Band {
  float top = 0.0f;
  float bottom = 0.0f;
};

// What of the container shows: its drawn frame inside its parent's clip,
// inside the window.
Band visible_band(const HitCx& hit, float window_height, std::uint32_t container) {
  const Vec4 clip = element_clip_rect(hit, container);
  const Vec4 frame = element_drawn_edges(hit, container);
  float top = std::max(clip.y, 0.0f);
  float bottom = std::min(clip.w, window_height);
  // A NaN frame edge limits nothing, so the clip and the window bound that side alone.
  if (!std::isnan(frame.y)) top = std::max(top, frame.y);
  if (!std::isnan(frame.w)) bottom = std::min(bottom, frame.w);
  return {top, bottom};
}

// A distance of 2 counts as 8 and gives 80, 50 gives 500, and from 400 on the speed stays at 4000.
float edge_speed(float distance) {
  return std::min(std::max(distance, kMinimumDistance) * kSpeedPerPoint, kSpeedCap);
}

// What the selection was, as far as growing it goes.
struct SelectionExtent {
  // Tells no selection apart from one whose offsets are both zero and whose focus path is empty.
  bool present = false;
  std::uint64_t anchor_offset = 0;
  std::uint64_t focus_offset = 0;
  std::optional<std::string> focus_path;

  friend bool operator==(const SelectionExtent&, const SelectionExtent&) = default;
};

SelectionExtent extent_of(const SelectionStore& store) {
  const SelectionRange* range = selection_range(store);
  if (range == nullptr) return {};
  std::optional<std::string> focus;
  if (range->focus) focus = range->focus->path;
  return {true, range->anchor_offset, range->focus_offset, std::move(focus)};
}

// With no pointer position the request carries only the clock, so the machine still gets an event
// with the current time.
EdgeScrollRequest request_at_pointer(const EdgeBandCx& in) {
  if (!in.pointer.position) return {.now = in.hit.motion.clock};
  return selection_edge_scroll(in, in.pointer.position->y);
}

// Carries the session machine's effects out on the records they change.
struct EffectApplier {
  ScrollServices& scroll;
  PointerState& pointer;
  SelectionInputCx select;
  std::vector<double>& deadlines;

  void operator()(const edge_scroll::ScrollBy& e) const {
    // The effect names its container by node id, and one without a scroll state is passed over.
    ScrollState* s = scroll.states.find(e.node_id);
    if (s == nullptr) return;
    const double before = s->y;
    // The inner max keeps the upper bound from falling below zero, which clamp does not allow. At
    // offset 95 with a maximum of 100, a delta of 10 ends at 100.
    s->y = std::clamp(s->y + e.delta, 0.0, std::max(0.0, s->y_max));
    (void)scroll_phase_step(s->phase, phase_event::Moved{});
    (void)scroll_phase_step(s->phase, phase_event::Release{});
    // Content that moved under a pressed control takes its press away.
    if (s->y != before) press_yield_to_capture(pointer, select.hit.tree.nodes, e.node_id);
  }
  void operator()(const edge_scroll::ExtendSelection&) const {
    // The content can move under a pointer that stays still, so the drag is run again at the last
    // known position to reach the text now there.
    if (!pointer.position) return;
    (void)drag_select_to_point(select, *pointer.position);
  }
  void operator()(const edge_scroll::WakeAt& e) const { insert_wake_deadline(deadlines, e.time); }
};

}  // namespace

// Every early return leaves the request not found but with its time set. It needs an active
// selection, a held press, a vertical container around the selected element and a scroll state for
// it.
EdgeScrollRequest selection_edge_scroll(const EdgeBandCx& in, float y) {
  EdgeScrollRequest out;
  out.now = in.hit.motion.clock;
  if (!std::holds_alternative<selection_store::Active>(in.selection)) return out;
  if (!std::holds_alternative<PressRecord>(in.pointer.press)) return out;
  const SelectionNodes nodes = selection_nodes(in.hit);
  const std::optional<std::uint32_t> element = selectable_element_index(nodes.view, in.selection);
  if (!element) return out;
  const std::optional<std::uint32_t> container = vertical_container(in.hit.tree, *element);
  if (!container) return out;
  const std::uint64_t node_id = in.hit.tree.nodes[*container].node_id;
  const ScrollState* state = in.scroll.states.find(node_id);
  if (state == nullptr) return out;
  const Band band = visible_band(in.hit, in.metrics.logical_height, *container);
  // A band thicker than two edge zones keeps the top and bottom zones from overlapping. The
  // negated comparison also turns away a NaN height.
  if (!(band.bottom - band.top > kSmallestBand)) return out;
  // With a band from 100 to 500 the zone starts at 499: y 499 gives the minimum speed of 80, and y
  // 520 is 21 past it and gives 210. Room is what is left to scroll below.
  if (y >= band.bottom - kEdgeZone) {
    out.speed = edge_speed(y - (band.bottom - kEdgeZone));
    out.room = state->y_max - state->y;
  } else if (y <= band.top + kEdgeZone) {
    // A negative speed scrolls toward offset zero, so the room is the offset itself.
    out.speed = -edge_speed((band.top + kEdgeZone) - y);
    out.room = state->y;
  } else {
    return out;
  }
  out.found = true;
  out.node_id = node_id;
  out.offset = state->y;
  out.maximum = state->y_max;
  return out;
}

void edge_scroll_effects_apply(const EdgeScrollCx& in,
                               const std::vector<EdgeScrollEffect>& effects) {
  const EffectApplier apply{
      in.scroll, in.pointer.state,
      SelectionInputCx{hit_records_of(in), in.selection, in.selection_tracking}, in.deadlines};
  for (const EdgeScrollEffect& effect : effects)
    std::visit(apply, effect);
}

bool edge_scroll_feed(const EdgeScrollCx& in, const EdgeScrollEvent& event) {
  // Taken before the step, since the effects write to the same selection store.
  const SelectionExtent before = extent_of(in.selection);
  edge_scroll_effects_apply(in, edge_scroll_step(in.selection_tracking.edge_scroll, event));
  return !(extent_of(in.selection) == before);
}

void edge_scroll_pointer_moved(const EdgeScrollCx& in, Point p) {
  // Once a session is running, a selection that is no longer active still sends its request, which
  // is then not found, so that the machine learns of it.
  const bool active = std::holds_alternative<selection_store::Active>(in.selection);
  if (!active && std::holds_alternative<edge_scroll::Idle>(in.selection_tracking.edge_scroll.phase))
    return;
  EdgeScrollRequest request = selection_edge_scroll(edge_band_records_of(in), p.y);
  edge_scroll_effects_apply(
      in, edge_scroll_step(in.selection_tracking.edge_scroll, edge_scroll::Request{request}));
}

bool edge_scroll_frame_tick(const EdgeScrollCx& in) {
  const EdgeScrollPhase& phase = in.selection_tracking.edge_scroll.phase;
  std::uint32_t tick_id = 0;
  // Only an armed session or a step with more to come has a tick due. The id is copied out because
  // the step below may replace the phase it is read from.
  if (const auto* armed = std::get_if<edge_scroll::Armed>(&phase)) {
    tick_id = armed->tick_id;
  } else if (const auto* step = std::get_if<edge_scroll::Stepped>(&phase); step && step->more) {
    tick_id = step->next_tick_id;
  } else {
    return false;
  }
  edge_scroll_effects_apply(
      in,
      edge_scroll_step(in.selection_tracking.edge_scroll,
                       edge_scroll::Tick{request_at_pointer(edge_band_records_of(in)), tick_id}));
  return !std::holds_alternative<edge_scroll::Idle>(in.selection_tracking.edge_scroll.phase) &&
         !std::holds_alternative<edge_scroll::Blocked>(in.selection_tracking.edge_scroll.phase);
}

bool selection_edge_scroll_step(const EdgeScrollCx& in) {
  bool changed = false;
  if (std::holds_alternative<edge_scroll::Stepped>(in.selection_tracking.edge_scroll.phase))
    changed = edge_scroll_feed(in, edge_scroll::StepApplied{});
  // Looked up only after StepApplied has run, since that event can change the phase and leave an
  // earlier pointer stale.
  const auto* blocked = std::get_if<edge_scroll::Blocked>(&in.selection_tracking.edge_scroll.phase);
  if (blocked == nullptr) return changed;
  const ScrollState* s = in.scroll.states.find(blocked->node_id);
  // Blocked at a maximum of 300, the session stays put while the maximum is 300 and looks again at
  // 420, or when the scroll state is gone.
  if (s != nullptr && s->y_max == blocked->maximum) return changed;
  // The feed stands first so that it runs even when the selection has already changed.
  return edge_scroll_feed(in, edge_scroll::Recheck{request_at_pointer(edge_band_records_of(in))}) ||
         changed;
}

}  // namespace tarn
