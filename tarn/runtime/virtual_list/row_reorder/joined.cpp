#include "tarn/runtime/virtual_list/row_reorder/joined.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/commit/apply_growth_state.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

constexpr std::int32_t kEased = 1;

std::optional<std::uint32_t> index_of(const Runtime& rt, std::uint64_t id) {
  const auto found = rt.tree.node_ids.find(id);
  if (found == rt.tree.node_ids.end() || found->second >= rt.tree.nodes.size()) return std::nullopt;
  return found->second;
}

bool shown(const Runtime& rt, std::uint32_t node) {
  const std::uint64_t id = rt.tree.nodes[node].node_id;
  return rt.motion.scene.slot_of(id) != kNone &&
         rt.motion.scene.presence_phase(id).phase != PresencePhase::Exiting;
}

// The top of a node's animated frame in window points: the scene places a
// frame within its parent's, so the chain adds up; a node without a scene
// frame stands where layout put it.
float animated_top(const Runtime& rt, std::uint32_t node) {
  float top = 0.0f;
  for (std::optional<std::uint32_t> at = node; at; at = rt.tree.nodes[*at].parent) {
    const RetainedNode& n = rt.tree.nodes[*at];
    const std::optional<Rect> frame = rt.motion.scene.frame_rect(n.node_id, prop::kFrame);
    if (frame) {
      top += frame->y;
    } else {
      const float parent_top = n.parent ? rt.tree.nodes[*n.parent].laid_rect[1] : 0.0f;
      top += n.laid_rect[1] - parent_top;
    }
  }
  return top;
}

// A node's shift and its ancestors' from `row` down.
float shift_within(const Runtime& rt, const GrowthPaint& out, std::uint32_t node,
                   std::uint32_t row) {
  float shift = 0.0f;
  for (std::optional<std::uint32_t> at = node; at && *at >= row; at = rt.tree.nodes[*at].parent)
    shift += out.row_shift[*at];
  return shift;
}

float laid_height(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

bool offset_moves(const Runtime& rt, std::uint64_t id) {
  const std::uint32_t slot = rt.motion.scene.slot_of(id);
  return slot != kNone && rt.motion.scene.has_track(slot, prop::kOffset);
}

void apply_joint(const Runtime& rt, GrowthPaint& out, JoinedRow& joint) {
  const std::optional<std::uint32_t> a = index_of(rt, joint.first_row);
  const std::optional<std::uint32_t> b = index_of(rt, joint.first_join);
  const std::optional<std::uint32_t> c = index_of(rt, joint.second_row);
  const std::optional<std::uint32_t> d = index_of(rt, joint.second_join);
  if (!a || !b || !c || !d) return;
  // The pair holds for the layout it was recorded in, and while both join
  // elements are shown.
  if (laid_height(rt.tree.nodes[*b]) != joint.first_join_height ||
      laid_height(rt.tree.nodes[*d]) != joint.second_join_height)
    return;
  if (!shown(rt, *b) || !shown(rt, *d)) return;
  const float lead_bottom =
      laid_height(rt.tree.nodes[*b]) + animated_top(rt, *b) + shift_within(rt, out, *b, *a);
  const float gap = animated_top(rt, *d) + shift_within(rt, out, *d, *c) - lead_bottom;
  const float base = rt.tree.nodes[*d].laid_rect[1] - rt.tree.nodes[*b].laid_rect[3];
  float pace = 0.0f;
  if (joint.apart == kEased) {
    const std::optional<std::uint32_t> e = index_of(rt, joint.between);
    if (!e || !shown(rt, *e)) return;
    const float reach = rt.tree.nodes[*e].laid_rect[3] - rt.tree.nodes[*b].laid_rect[3];
    pace = (out.row_shift[*e] + animated_top(rt, *e) + out.row_extent[*e] - lead_bottom) /
           std::max(reach, 1.0f);
  }
  joint.last_gap = gap;
  out.row_shift[*a] += gap - joined_target_gap(joint, gap, base, pace);
}

void join_list(Runtime& rt, GrowthPaint& out, GrowthState& state) {
  for (auto joint = state.joined.rbegin(); joint != state.joined.rend(); ++joint)
    apply_joint(rt, out, *joint);
  if (!state.reorder_shifts.empty()) return;
  const bool moving = std::ranges::any_of(state.joined, [&](const JoinedRow& j) {
    return offset_moves(rt, j.first_row) || offset_moves(rt, j.second_row);
  });
  if (!moving) state.joined.clear();
}

}  // namespace

float joined_target_gap(const JoinedRow& joint, float measured, float base, float pace) {
  if (joint.apart == kEased) {
    const float t = std::clamp(pace, 0.0f, 1.0f);
    return joint.value + (measured - joint.value) * (t * t * (3.0f - 2.0f * t));
  }
  const float span = joint.old_gap - base;
  const float t =
      std::fabs(span) >= 0.01f ? std::clamp((measured - base) / span, 0.0f, 1.0f) : 0.0f;
  return base + t * (joint.value - base);
}

void joined_row_reorder(Runtime& rt, GrowthPaint& out) {
  for (auto& [id, state] : rt.motion.growth_states)
    if (!state.joined.empty()) join_list(rt, out, state);
}

}  // namespace tarn
