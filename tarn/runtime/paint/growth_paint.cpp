/*
 * Turns the spring followers of growth-list rows into per-node shifts, shown heights, fades and
 * overhangs. growth_rows places the rows of each list still in the tree, then ends the lead of
 * finished rows, then moves the children of overhanging ones; the last two steps read the finished
 * and overhang lists that placing filled. Results go into the GrowthPaint, but followers and
 * anchors belong to the motion state and are changed there. trim_growth_anchors is a separate,
 * later call on the same overhangs.
 */
#include "tarn/runtime/paint/growth_paint.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// Tolerance for comparing heights, so that rounding noise does not count as growth or unrest.
constexpr float kEpsilon = 0.01f;
// Rows whose follower has this mode are not tested for having finished, and end_finished_leads
// leaves their backwards flag alone.
constexpr std::uint32_t kNoOwnSpring = 2;

float laid_height(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

const GrowthSpec* growth_spec(const RetainedNode& n) {
  if (!n.list || !(*n.list)->growth) return nullptr;
  return &*(*n.list)->growth;
}

bool has_leaving_descendant(const GrowthCx& cx, std::uint32_t row) {
  // A subtree is a contiguous run of the node list and subtree_end gives its last index,
  // inclusive. The row itself is not tested.
  const std::uint32_t last = subtree_end(cx.tree.nodes, row);
  for (std::uint32_t i = row + 1; i <= last; ++i)
    if (cx.motion.scene.presence_phase(cx.tree.nodes[i].node_id).phase == PresencePhase::Exiting)
      return true;
  return false;
}

// One list's rows, top to bottom, each drawn where the shown heights of the
// rows above it end.
class ListRows {
 public:
  ListRows(const GrowthCx& cx, GrowthPaint& out, const GrowthState& state, std::uint32_t list,
           const GrowthSpec& spec)
      : cx_(cx), out_(out), state_(state), list_(list), spec_(spec) {}

  void run() {
    const float w = window_offset();
    // The list's own shift snaps to 1/64 of a device pixel. At scale factor 2 the unit is 1/128,
    // so an offset of 0.3 becomes 38/128, about 0.297.
    const float unit = 1.0f / (64.0f * cx_.scale_factor);
    out_.row_shift[list_] = std::round(w / unit) * unit;
    // With lead 10, gap 4, no window offset and shown heights 20 and 30, the rows start at 10 and
    // 34 and the list's extent is trail + 64.
    float run = state_.lead - w;
    bool counted = false;
    for (const std::uint64_t id : state_.order) {
      const auto f = cx_.motion.growth_followers.find(id);
      // An id without a follower takes neither height nor gap. One with a follower but no node is
      // not placed, yet still takes up its space.
      if (f == cx_.motion.growth_followers.end()) continue;
      if (counted) run += state_.gap;
      counted = true;
      if (const std::optional<std::uint32_t> r = node_index_of(cx_.tree, id))
        place_row(*r, id, f->second, run, w);
      run += f->second.position;
    }
    out_.row_extent[list_] = state_.trail + run;
  }

 private:
  // How far the window has moved since the commit laid the rows out: the
  // layout already holds the space before the window as the list's top
  // padding, so only a later move still has to be drawn.
  [[nodiscard]] float window_offset() const {
    const VirtualList* list = cx_.lists.find(cx_.tree.nodes[list_].path);
    return list == nullptr ? 0.0f : list->space_before - state_.window_offset;
  }

  void place_row(std::uint32_t r, std::uint64_t id, const SpringFollower& f, float run, float w) {
    const auto laid_out = state_.row_offsets.find(id);
    const float off = laid_out == state_.row_offsets.end() ? 0.0f : laid_out->second;
    // The window offset is in both terms and cancels out: a row at 34 - w that was laid out at 40
    // shifts by -6 whatever w is. A row without a recorded offset counts as laid out at 0.
    out_.row_shift[r] = run - (off - w);
    out_.row_extent[r] = f.position;
    const float height = laid_height(cx_.tree.nodes[r]);
    // A filling row holds back the part of its text not yet shown.
    const float overflow = f.growth != 0 ? std::max(0.0f, height - f.goal) : 0.0f;
    const bool grow = f.scaled != 0 && height > f.position + kEpsilon;
    bool leaving = false;
    bool finished = false;
    // A shrinking row whose spring settled is finished only once nothing inside it is still
    // exiting; until then it keeps its lead.
    if (f.mode != kNoOwnSpring && f.backwards != 0 && row_follower_settled(f)) {
      leaving = has_leaving_descendant(cx_, r);
      finished = !leaving;
      if (finished) out_.finished.push_back(id);
    }
    fade_row(r, f, overflow, grow, leaving);
    const float lead = f.remaining_lead(f.position);
    // A finished row reports no overhang even if some lead remains, because its lead is ended
    // right after the lists are placed.
    if (!finished && lead > 0.0f) out_.row_overhangs.push_back(RowOverhang{r, lead});
  }

  void fade_row(std::uint32_t r, const SpringFollower& f, float overflow, bool grow, bool leaving) {
    const bool quiet = spec_.unclip_ramping && (f.growth != 0 || f.ramp != 0);
    if (!spec_.clip_rows || quiet) return;
    const bool at_rest = f.position >= f.goal - kEpsilon && f.slack <= kEpsilon &&
                         overflow <= kEpsilon && !grow && !leaving &&
                         (f.mode == kNoOwnSpring || f.position <= f.goal + kEpsilon);
    if (at_rest) return;
    // The largest cause wins, and only the overflow is capped: with max_fade 12, slack 3 and
    // overflow 20, a row that is not growing fades over 12. A row kept from rest just by a leaving
    // descendant can get 0.
    out_.row_fade[r] =
        std::max({grow ? spec_.max_fade : 0.0f, f.slack, std::min(overflow, spec_.max_fade)});
  }

  const GrowthCx& cx_;
  GrowthPaint& out_;
  const GrowthState& state_;
  const std::uint32_t list_;
  const GrowthSpec& spec_;
};

void end_finished_leads(const GrowthCx& cx, const GrowthPaint& out) {
  for (const std::uint64_t id : out.finished) {
    const auto f = cx.motion.growth_followers.find(id);
    if (f == cx.motion.growth_followers.end()) continue;
    f->second.lead_mode = LeadMode::None;
    if (f->second.mode != kNoOwnSpring) f->second.backwards = 0;
  }
}

// A row's content runs ahead of its edge: its children move up by the
// overhang, except the anchor element, which stays where it was.
void shift_overhanging_children(const GrowthCx& cx, GrowthPaint& out) {
  for (const RowOverhang& o : out.row_overhangs) {
    const std::uint32_t last = subtree_end(cx.tree.nodes, o.row);
    // Only direct children are moved; deeper nodes get no shift of their own from this loop.
    for (std::uint32_t c = o.row + 1; c <= last; ++c)
      if (cx.tree.nodes[c].parent == o.row) out.row_shift[c] -= o.amount;
    const auto anchor = cx.motion.growth_anchors.find(cx.tree.nodes[o.row].node_id);
    if (anchor == cx.motion.growth_anchors.end()) continue;
    const auto key = cx.tree.key_index.find(anchor->second);
    if (key == cx.tree.key_index.end()) continue;
    const std::optional<std::uint32_t> a = node_index_of(cx.tree, key->second);
    // The anchor's key may by now name a node elsewhere in the tree, so it counts only inside this
    // row. An anchor that is a direct child gets -amount and then +amount, a net of zero.
    if (a && *a > o.row && *a <= last) out.row_shift[*a] += o.amount;
  }
}

}  // namespace

void growth_rows(const GrowthCx& cx, GrowthPaint& out) {
  // Only the rows of growth lists leave the defaults, joined rows included.
  if (!cx.motion.growth_states.empty()) out.at_defaults = false;
  for (const auto& [list_id, state] : cx.motion.growth_states) {
    const std::optional<std::uint32_t> list = node_index_of(cx.tree, list_id);
    if (!list) continue;
    const GrowthSpec* spec = growth_spec(cx.tree.nodes[*list]);
    if (spec == nullptr) continue;
    ListRows(cx, out, state, *list, *spec).run();
  }
  end_finished_leads(cx, out);
  shift_overhanging_children(cx, out);
}

std::vector<std::uint64_t> growth_row_ids(const RetainedTree& tree,
                                          std::span<const RowOverhang> rows) {
  std::vector<std::uint64_t> ids;
  ids.reserve(rows.size());
  for (const RowOverhang& r : rows)
    ids.push_back(tree.nodes[r.row].node_id);
  return ids;
}

void trim_growth_anchors(const GrowthCx& cx, const GrowthPaint& out) {
  if (cx.motion.growth_anchors.empty()) return;
  const std::vector<std::uint64_t> overhanging = growth_row_ids(cx.tree, out.row_overhangs);
  // With no overhanging rows this drops every anchor.
  std::erase_if(cx.motion.growth_anchors, [&](const auto& entry) {
    return std::ranges::find(overhanging, entry.first) == overhanging.end();
  });
}

}  // namespace tarn
