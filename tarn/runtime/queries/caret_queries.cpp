#include "tarn/runtime/queries/caret_queries.h"

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

std::optional<CaretBox> caret_rect(const CaretCx& cx, std::uint32_t index) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (!shows_caret(nodes[index])) return std::nullopt;
  const Corners drawn = node_visual_rect(nodes, &cx.states, index, cx.metrics.logical_width,
                                         cx.metrics.logical_height);
  return caret_box(nodes[index], drawn, cx.metrics.scale_factor, cx.field_scroll);
}

bool track_caret(const CaretCx& cx, CaretRecord& record) {
  std::optional<TrackedCaret> now;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (!shows_caret(nodes[i])) continue;
    if (const std::optional<CaretBox> box = caret_rect(cx, i))
      now = TrackedCaret{nodes[i].path, *box};
    break;
  }
  if (now == record.tracked) return false;
  record.tracked = std::move(now);
  return true;
}

}  // namespace tarn
