/*
 * Walks the rows still pending in the virtual lists, resolves each from its path to a node id and
 * then to an index, and tests its painted rectangle against the window and its clip. The same
 * index reads the tree and the painted records, so both must still describe the same pass. Rows
 * found out of sight have their presence rearmed in the scene by node id.
 */
#include "tarn/runtime/paint/presence_rearm.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// A NaN side gives way to the other operand.
float larger(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
float smaller(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

// Some of the drawn rectangle lies inside the window and inside the clip
// its containers hand it.
bool seen(const Rect& r, const Vec4& clip, float width, float height) {
  // The edges are those of the overlap of row, window and clip; a NaN edge drops out of it. With a
  // window 800 wide, a row from 790 to 830 and a clip ending at 780, x0 is 790 and x1 is 780, so
  // the row is unseen. Merely touching an edge is unseen too.
  const float x0 = larger(larger(0.0f, r.x), clip.x);
  const float x1 = smaller(smaller(width, r.x + r.width), clip.z);
  const float y0 = larger(larger(0.0f, r.y), clip.y);
  const float y1 = smaller(smaller(height, r.y + r.height), clip.w);
  return x0 < x1 && y0 < y1;
}

bool any_pending(const VirtualListTable& lists) {
  for (const auto& [path, entry] : lists.entries())
    if (!entry.pending_presence.empty()) return true;
  return false;
}

std::optional<std::uint32_t> drawn_index(const PaintCx& px, const std::string& path) {
  const std::optional<std::uint64_t> id = px.tree.path_ids.find(path);
  if (!id) return std::nullopt;
  const std::optional<std::uint32_t> index = node_index_of(px.tree, *id);
  if (!index || *index >= px.paint.painted.size()) return std::nullopt;
  const PaintedRecord& r = px.paint.painted[*index];
  // Paint leaves a node it did not draw with neither size nor opacity.
  if (r.opacity <= 0.0f && r.rect.width <= 0.0f && r.rect.height <= 0.0f) return std::nullopt;
  return index;
}

}  // namespace

void rearm_unseen_presence(const PaintCx& px) {
  if (!any_pending(px.lists)) return;
  const HitCx hit{px.tree, px.paint, px.motion, px.modal, px.metrics.scale_factor};
  // Ids are collected first, so the scene is changed only after the walk over the lists has ended.
  std::vector<std::uint64_t> unseen;
  for (auto& [path, entry] : px.lists.entries()) {
    for (const std::string& row : entry.pending_presence) {
      const std::optional<std::uint32_t> index = drawn_index(px, row);
      if (!index) continue;
      const Rect& r = px.paint.painted[*index].rect;
      if (!seen(r, element_clip_rect(hit, *index), px.metrics.logical_width,
                px.metrics.logical_height))
        unseen.push_back(px.tree.nodes[*index].node_id);
    }
    // Rows that were seen or not drawn are dropped here as well.
    entry.pending_presence.clear();
  }
  for (const std::uint64_t id : unseen)
    px.motion.scene.rearm_presence(id);
}

}  // namespace tarn
