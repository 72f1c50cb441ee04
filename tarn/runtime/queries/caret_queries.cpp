#include "tarn/runtime/queries/caret_queries.h"

#include <span>
#include <vector>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The layout puts a growth list's rows at their final heights; paint draws
// each row where the shown heights of the rows above it end. The caret
// moves with every such row it lies in.
float growth_displacement(const CaretCx& cx, std::uint32_t index) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (cx.motion.growth_states.empty()) return 0.0f;
  float d = 0.0f;
  for (std::uint32_t i = index; nodes[i].parent; i = *nodes[i].parent) {
    const auto list = cx.motion.growth_states.find(nodes[*nodes[i].parent].node_id);
    if (list == cx.motion.growth_states.end()) continue;
    d += growth_row_shift(list->second, cx.motion, nodes[i].node_id).value_or(0.0f);
  }
  return d;
}

}  // namespace

std::optional<CaretBox> caret_rect(const CaretCx& cx, std::uint32_t index) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (!shows_caret(nodes[index])) return std::nullopt;
  Corners drawn = node_visual_rect(nodes, &cx.states, index, cx.metrics.logical_width,
                                   cx.metrics.logical_height);
  const float d = growth_displacement(cx, index);
  drawn[1] += d;
  drawn[3] += d;
  return caret_box(nodes[index], drawn, cx.metrics.scale_factor, cx.field_scroll);
}

bool track_caret(const CaretCx& cx, CaretRecord& record) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  // Only an edit field shows a caret; the tree's summary lists them.
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> fields =
      summary_nodes(cx.tree.summary, cx.tree.summary.edit_fields,
                    std::span<const RetainedNode>(nodes), holds_edit_field, walked);
  std::optional<std::uint32_t> at;
  std::optional<CaretBox> box;
  for (const std::uint32_t i : fields) {
    if (!shows_caret(nodes[i])) continue;
    box = caret_rect(cx, i);
    if (box) at = i;
    break;
  }
  // Compared before the path is copied: a frame whose caret stayed, as
  // most do, copies nothing.
  const std::optional<TrackedCaret>& last = record.tracked;
  if (!at) {
    if (!last) return false;
    record.tracked.reset();
    return true;
  }
  if (last && last->path == nodes[*at].path) {
    // A caret that moved inside its field keeps the path it has.
    if (last->rect == *box) return false;
    record.tracked->rect = *box;
    return true;
  }
  record.tracked = TrackedCaret{std::string(nodes[*at].path), *box};
  return true;
}

}  // namespace tarn
