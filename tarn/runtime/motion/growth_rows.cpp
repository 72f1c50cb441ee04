#include "tarn/runtime/motion/growth_rows.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/commit/apply_growth_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

constexpr float kEpsilon = 0.01f;
constexpr std::uint32_t kNoOwnSpring = 2;

float laid_height(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

std::optional<std::uint32_t> index_of(const Runtime& rt, std::uint64_t id) {
  const auto found = rt.tree.node_ids.find(id);
  if (found == rt.tree.node_ids.end() || found->second >= rt.tree.nodes.size()) return std::nullopt;
  return found->second;
}

const GrowthSpec* growth_spec(const RetainedNode& n) {
  if (!n.list || !(*n.list)->growth) return nullptr;
  return &*(*n.list)->growth;
}

bool has_leaving_descendant(const Runtime& rt, std::uint32_t row) {
  const std::uint32_t last = subtree_end(rt.tree.nodes, row);
  for (std::uint32_t i = row + 1; i <= last; ++i)
    if (rt.motion.scene.presence_phase(rt.tree.nodes[i].node_id).phase == PresencePhase::Exiting)
      return true;
  return false;
}

// One list's rows, top to bottom, each drawn where the shown heights of the
// rows above it end.
class ListRows {
 public:
  ListRows(Runtime& rt, GrowthPaint& out, const GrowthState& state, std::uint32_t list,
           const GrowthSpec& spec)
      : rt_(rt), out_(out), state_(state), list_(list), spec_(spec) {}

  void run() {
    const float w = window_offset();
    const float unit = 1.0f / (64.0f * rt_.metrics.scale_factor);
    out_.row_shift[list_] = std::round(w / unit) * unit;
    float run = state_.lead - w;
    bool counted = false;
    for (const std::uint64_t id : state_.order) {
      const auto f = rt_.motion.growth_followers.find(id);
      if (f == rt_.motion.growth_followers.end()) continue;
      if (counted) run += state_.gap;
      counted = true;
      if (const std::optional<std::uint32_t> r = index_of(rt_, id))
        place_row(*r, id, f->second, run, w);
      run += f->second.position;
    }
    out_.row_extent[list_] = state_.trail + run;
  }

 private:
  [[nodiscard]] float window_offset() const {
    const VirtualList* list = rt_.lists.find(rt_.tree.nodes[list_].path);
    return list == nullptr ? 0.0f : list->space_before;
  }

  void place_row(std::uint32_t r, std::uint64_t id, const SpringFollower& f, float run, float w) {
    const auto laid_out = state_.row_offsets.find(id);
    const float off = laid_out == state_.row_offsets.end() ? 0.0f : laid_out->second;
    out_.row_shift[r] = run - (off - w);
    out_.row_extent[r] = f.position;
    const float height = laid_height(rt_.tree.nodes[r]);
    // A filling row holds back the part of its text not yet shown.
    const float overflow = f.growth != 0 ? std::max(0.0f, height - f.goal) : 0.0f;
    const bool grow = f.scaled != 0 && height > f.position + kEpsilon;
    bool leaving = false;
    bool finished = false;
    if (f.mode != kNoOwnSpring && f.backwards != 0 && row_follower_settled(f)) {
      leaving = has_leaving_descendant(rt_, r);
      finished = !leaving;
      if (finished) out_.finished.push_back(id);
    }
    fade_row(r, f, overflow, grow, leaving);
    const float lead = f.remaining_lead(f.position);
    if (!finished && lead > 0.0f) out_.row_overhangs.push_back(RowOverhang{r, lead});
  }

  void fade_row(std::uint32_t r, const SpringFollower& f, float overflow, bool grow, bool leaving) {
    const bool quiet = spec_.unclip_ramping && (f.growth != 0 || f.ramp != 0);
    if (!spec_.clip_rows || quiet) return;
    const bool at_rest = f.position >= f.goal - kEpsilon && f.slack <= kEpsilon &&
                         overflow <= kEpsilon && !grow && !leaving &&
                         (f.mode == kNoOwnSpring || f.position <= f.goal + kEpsilon);
    if (at_rest) return;
    out_.row_fade[r] =
        std::max({grow ? spec_.max_fade : 0.0f, f.slack, std::min(overflow, spec_.max_fade)});
  }

  Runtime& rt_;
  GrowthPaint& out_;
  const GrowthState& state_;
  const std::uint32_t list_;
  const GrowthSpec& spec_;
};

void end_finished_leads(Runtime& rt, const GrowthPaint& out) {
  for (const std::uint64_t id : out.finished) {
    const auto f = rt.motion.growth_followers.find(id);
    if (f == rt.motion.growth_followers.end()) continue;
    f->second.lead_mode = 0;
    if (f->second.mode != kNoOwnSpring) f->second.backwards = 0;
  }
}

// A row's content runs ahead of its edge: its children move up by the
// overhang, except the anchor element, which stays where it was.
void shift_overhanging_children(Runtime& rt, GrowthPaint& out) {
  for (const RowOverhang& o : out.row_overhangs) {
    const std::uint32_t last = subtree_end(rt.tree.nodes, o.row);
    for (std::uint32_t c = o.row + 1; c <= last; ++c)
      if (rt.tree.nodes[c].parent == o.row) out.row_shift[c] -= o.amount;
    const auto anchor = rt.motion.growth_anchors.find(rt.tree.nodes[o.row].node_id);
    if (anchor == rt.motion.growth_anchors.end()) continue;
    const auto key = rt.tree.key_index.find(anchor->second);
    if (key == rt.tree.key_index.end()) continue;
    const std::optional<std::uint32_t> a = index_of(rt, key->second);
    if (a && *a > o.row && *a <= last) out.row_shift[*a] += o.amount;
  }
}

}  // namespace

void GrowthPaint::reset(std::size_t node_count) {
  row_shift.assign(node_count, 0.0f);
  row_extent.assign(node_count, -1.0f);
  row_fade.assign(node_count, -1.0f);
  row_overhangs.clear();
  finished.clear();
}

void growth_rows(Runtime& rt, GrowthPaint& out) {
  for (const auto& [list_id, state] : rt.motion.growth_states) {
    const std::optional<std::uint32_t> list = index_of(rt, list_id);
    if (!list) continue;
    const GrowthSpec* spec = growth_spec(rt.tree.nodes[*list]);
    if (spec == nullptr) continue;
    ListRows(rt, out, state, *list, *spec).run();
  }
  end_finished_leads(rt, out);
  shift_overhanging_children(rt, out);
}

void trim_growth_anchors(Runtime& rt, const GrowthPaint& out) {
  if (rt.motion.growth_anchors.empty()) return;
  std::erase_if(rt.motion.growth_anchors, [&](const auto& entry) {
    return std::ranges::none_of(out.row_overhangs, [&](const RowOverhang& o) {
      return rt.tree.nodes[o.row].node_id == entry.first;
    });
  });
}

}  // namespace tarn
