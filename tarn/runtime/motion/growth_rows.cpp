/*
 * Turns the height followers of a growth list's rows into paint displacements, and decides which
 * rows of a list's window take part in the growth. Both shift functions share one walk, which
 * stacks the rows at their followers' current positions and compares each with its laid-out
 * offset. The entry test combines a row's growth offset, its follower and the list's keys. Motion
 * state is only read here, so the followers must already stand where this frame wants them.
 */
#include "tarn/runtime/motion/growth_rows.h"

#include <cmath>

#include "tarn-motion/follower.h"
#include "tarn/el/virtual_list.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// A settled follower still counts as moving while it rests on a growth
// above this.
constexpr float kRestingGrowth = 0.01f;

// No value at all means the row is dropped; a value with `moving` false keeps it as a row at rest.
struct RowMotion {
  bool moving = false;
};

std::optional<RowMotion> row_motion(const MotionState& motion, std::uint64_t id, float offset,
                                    bool check_followers, bool keep_settled) {
  // An offset decides at once, whatever the follower or the flags say.
  if (offset != 0.0f) return RowMotion{true};
  const auto follower = motion.growth_followers.find(id);
  if (!check_followers || follower == motion.growth_followers.end()) {
    if (keep_settled) return RowMotion{false};
    return std::nullopt;
  }
  const SpringFollower& f = follower->second;
  const bool settled = f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity));
  // A follower settled at 40 still counts as moving, since 40 is above 0.01; one settled at 0 does
  // not.
  const bool moving = !settled || f.position > kRestingGrowth;
  if (!moving && !keep_settled) return std::nullopt;
  return RowMotion{moving};
}

bool is_list_row(const RetainedNode& node, const VirtualList& list, std::size_t first,
                 std::size_t end) {
  if (!node.key) return false;
  // The index found for the key is checked against the window and against `row_keys` itself, so an
  // index past its end or one naming another key is refused.
  const std::optional<std::size_t> row = list.index_of_key(*node.key);
  return row && *row >= first && *row < end && *row < list.row_keys.size() &&
         list.row_keys[*row] == *node.key;
}

// Walks the list's rows top to bottom, each standing where the shown
// heights and gaps of the rows before it end, and hands `visit` each row's
// id and its distance from its laid-out place; `visit` answers whether to
// go on.
template <class Visit>
void walk_row_shifts(const GrowthState& state, const MotionState& motion, Visit&& visit) {
  float run = state.lead;
  bool counted = false;
  for (const std::uint64_t id : state.order) {
    const auto f = motion.growth_followers.find(id);
    // A row without a follower takes up neither height nor gap.
    if (f == motion.growth_followers.end()) continue;
    // The gap goes only between followed rows: with lead 0, gap 8 and shown heights 10 and 40, the
    // first three tops are 0, 18 and 66.
    if (counted) run += state.gap;
    counted = true;
    const auto laid_out = state.row_offsets.find(id);
    // A top at 18 for a row laid out at 48 gives -30, so it is drawn 30 higher. A row without a
    // recorded offset counts as laid out at 0.
    if (!visit(id, run - (laid_out == state.row_offsets.end() ? 0.0f : laid_out->second))) return;
    run += f->second.position;
  }
}

}  // namespace

std::optional<float> growth_row_shift(const GrowthState& state, const MotionState& motion,
                                      std::uint64_t row) {
  if (!motion.growth_followers.contains(row)) return std::nullopt;
  std::optional<float> found;
  walk_row_shifts(state, motion, [&](std::uint64_t id, float shift) {
    if (id == row) found = shift;
    // Ends the walk at the wanted row; a followed row missing from the order still yields none.
    return !found;
  });
  return found;
}

void add_growth_row_shifts(const GrowthState& state, const MotionState& motion,
                           std::unordered_map<std::uint64_t, float, base::FxIdHash>& out) {
  walk_row_shifts(state, motion, [&](std::uint64_t id, float shift) {
    // Overwrites this list's ids and leaves the others, so several lists can add to one map.
    out.insert_or_assign(id, shift);
    return true;
  });
}

void GrowthPaint::reset(std::size_t node_count) {
  if (!at_defaults || row_shift.size() != node_count) {
    row_shift.assign(node_count, 0.0f);
    row_extent.assign(node_count, -1.0f);
    row_fade.assign(node_count, -1.0f);
    at_defaults = true;
  }
  // The defaults flag covers the per-node lists alone, so these two are emptied on every call.
  row_overhangs.clear();
  finished.clear();
}

std::optional<GrowthRowEntry> growth_row_entry(
    const RetainedTree& tree, const MotionState& motion, std::uint32_t node,
    const std::unordered_map<std::uint64_t, float, base::FxIdHash>& growth_offsets,
    bool check_followers, bool keep_settled, const VirtualList& list, std::size_t first,
    std::size_t end) {
  // `node` is not range-checked and must be an index into the tree's nodes.
  const RetainedNode& row = tree.nodes[node];
  const auto grown = growth_offsets.find(row.node_id);
  const float offset = grown == growth_offsets.end() ? 0.0f : grown->second;
  const std::optional<RowMotion> moves =
      row_motion(motion, row.node_id, offset, check_followers, keep_settled);
  if (!moves || !is_list_row(row, list, first, end)) return std::nullopt;
  return GrowthRowEntry{row.node_id, moves->moving, offset, check_followers, keep_settled};
}

}  // namespace tarn
