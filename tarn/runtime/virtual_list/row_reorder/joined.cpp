/*
 * Holds the gap between two joined rows to a rule while a reorder moves them. For each pair it
 * measures the gap the animated frames and this pass's shifts would show, asks joined_target_gap
 * for the wanted gap and adds the difference to the first row's entry in row_shift. Those shifts
 * are shared by the whole pass, so the order of pairs matters. A list's pairs are cleared once its
 * reorder has no shifts left and none of their rows has an offset track.
 */
#include "tarn/runtime/virtual_list/row_reorder/joined.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The value of `apart` that selects the paced blend; any other value selects the linear one.
constexpr std::int32_t kEased = 1;

// An element that is exiting still has a scene slot but does not count as shown.
bool shown(const JoinedRowsCx& cx, std::uint32_t node) {
  const std::uint64_t id = cx.tree.nodes[node].node_id;
  return cx.motion.scene.slot_of(id) != kNone &&
         cx.motion.scene.presence_phase(id).phase != PresencePhase::Exiting;
}

// The top of a node's animated frame in window points: the scene places a
// frame within its parent's, so the chain adds up; a node without a scene
// frame stands where layout put it.
float animated_top(const JoinedRowsCx& cx, std::uint32_t node) {
  float top = 0.0f;
  for (std::optional<std::uint32_t> at = node; at; at = cx.tree.nodes[*at].parent) {
    const RetainedNode& n = cx.tree.nodes[*at];
    const std::optional<Rect> frame = cx.motion.scene.frame_rect(n.node_id, prop::kFrame);
    if (frame) {
      top += frame->y;
    } else {
      const float parent_top = n.parent ? cx.tree.nodes[*n.parent].laid_rect[1] : 0.0f;
      top += n.laid_rect[1] - parent_top;
    }
  }
  return top;
}

// A node's shift and its ancestors' from `row` down.
float shift_within(const JoinedRowsCx& cx, std::uint32_t node, std::uint32_t row) {
  float shift = 0.0f;
  // Stopping at the first index below `row` relies on parents standing before their children in
  // the node list.
  for (std::optional<std::uint32_t> at = node; at && *at >= row; at = cx.tree.nodes[*at].parent)
    shift += cx.row_shift[*at];
  return shift;
}

float laid_height(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

bool offset_moves(const JoinedRowsCx& cx, std::uint64_t id) {
  const std::uint32_t slot = cx.motion.scene.slot_of(id);
  return slot != kNone && cx.motion.scene.has_track(slot, prop::kOffset);
}

void apply_joint(const JoinedRowsCx& cx, JoinedRow& joint) {
  const std::optional<std::uint32_t> a = node_index_of(cx.tree, joint.first_row);
  const std::optional<std::uint32_t> b = node_index_of(cx.tree, joint.first_join);
  const std::optional<std::uint32_t> c = node_index_of(cx.tree, joint.second_row);
  const std::optional<std::uint32_t> d = node_index_of(cx.tree, joint.second_join);
  // With one of the four nodes gone the pair is skipped for this frame but not removed.
  if (!a || !b || !c || !d) return;
  // The pair holds for the layout it was recorded in, and while both join
  // elements are shown.
  if (laid_height(cx.tree.nodes[*b]) != joint.first_join_height ||
      laid_height(cx.tree.nodes[*d]) != joint.second_join_height)
    return;
  if (!shown(cx, *b) || !shown(cx, *d)) return;
  const float lead_bottom =
      laid_height(cx.tree.nodes[*b]) + animated_top(cx, *b) + shift_within(cx, *b, *a);
  // Negative when the second join element overlaps the first.
  const float gap = animated_top(cx, *d) + shift_within(cx, *d, *c) - lead_bottom;
  // The gap at rest, taken from layout alone, without animation or shifts.
  const float base = cx.tree.nodes[*d].laid_rect[1] - cx.tree.nodes[*b].laid_rect[3];
  float pace = 0.0f;
  if (joint.apart == kEased) {
    const std::optional<std::uint32_t> e = node_index_of(cx.tree, joint.between);
    if (!e || !shown(cx, *e)) return;
    // The laid-out distance from the first join element's bottom to the pacing row's bottom. The
    // floor of 1 below keeps a zero or negative distance from breaking the division.
    const float reach = cx.tree.nodes[*e].laid_rect[3] - cx.tree.nodes[*b].laid_rect[3];
    pace = (cx.row_shift[*e] + animated_top(cx, *e) + cx.row_extent[*e] - lead_bottom) /
           std::max(reach, 1.0f);
  }
  joint.last_gap = gap;
  // A measured gap of 30 with a wanted gap of 12 moves the first row down by 18, which closes the
  // gap to 12.
  cx.row_shift[*a] += gap - joined_target_gap(joint, gap, base, pace);
}

void join_list(const JoinedRowsCx& cx, GrowthState& state) {
  for (auto joint = state.joined.rbegin(); joint != state.joined.rend(); ++joint)
    apply_joint(cx, *joint);
  // The pairs were applied above before this test, so the frame that drops them is still adjusted.
  if (!state.reorder.shifts.empty()) return;
  const bool moving = std::ranges::any_of(state.joined, [&](const JoinedRow& j) {
    return offset_moves(cx, j.first_row) || offset_moves(cx, j.second_row);
  });
  if (!moving) state.joined.clear();
}

}  // namespace

float joined_target_gap(const JoinedRow& joint, float measured, float base, float pace) {
  if (joint.apart == kEased) {
    const float t = std::clamp(pace, 0.0f, 1.0f);
    // Smoothstep from the joint's value at pace 0 to the measured gap at pace 1. With value 8 and
    // measured 40, pace 0.5 gives 24.
    return joint.value + (measured - joint.value) * (t * t * (3.0f - 2.0f * t));
  }
  const float span = joint.old_gap - base;
  // The share of the way from the resting gap back to the old one. With old gap 40, base 10, value
  // 4 and measured 25 it is 0.5, so the result is 7. When old gap and base nearly agree it is 0,
  // which avoids dividing by almost nothing and yields base.
  const float t =
      std::fabs(span) >= 0.01f ? std::clamp((measured - base) / span, 0.0f, 1.0f) : 0.0f;
  return base + t * (joint.value - base);
}

void joined_row_reorder(const JoinedRowsCx& cx) {
  for (auto& [id, state] : cx.motion.growth_states)
    if (!state.joined.empty()) join_list(cx, state);
}

}  // namespace tarn
