/*
 * Maps a byte range of a node's source text to boxes in window points. The range is clamped to the
 * source, translated into the shown text when a middle part was cut, and handed to the paragraph
 * query, whose boxes are then divided by the scale factor and moved to the text's origin.
 */
#include "tarn/runtime/anchor/text_rects.h"

#include <algorithm>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/text_alignment.h"

namespace tarn {
namespace {

constexpr std::uint64_t kEllipsisBytes = 3;

// A bound of the source text in the text the layout shows, where the
// three-byte ellipsis stands for the cut [g, h).
std::uint64_t shown_bound(std::uint64_t p, bool is_end, const ByteRange& cut) {
  // With a cut of [10, 20), 5 stays 5 and 25 becomes 18; a start of 12 becomes 10 and an end of 12
  // becomes 13, so a range inside the cut covers the whole marker.
  if (p < cut.start) return p;
  if (p < cut.end) return is_end ? cut.start + kEllipsisBytes : cut.start;
  return p - cut.end + cut.start + kEllipsisBytes;
}

// Where the text's first line starts in `box` (window points).
Point text_origin(const RetainedNode& node, const Rect& box, float scale) {
  const auto [left, top, right, bottom] = node.insets;
  // Alignment is worked out in scaled units between the left and right insets, then brought back
  // to points.
  const float start =
      aligned_text_start(node, (box.x + left) * scale, (box.x + box.width - right) * scale, 1.0f);
  return Point{start / scale, box.y + top};
}

}  // namespace

void laid_text_rects(const ScrollTable& states, const WindowMetrics& metrics,
                     std::span<const RetainedNode> nodes, std::uint32_t index, std::uint64_t start,
                     std::uint64_t end, std::vector<Rect>& out) {
  const RetainedNode& node = nodes[index];
  if (!node.measured_text || !node.text) return;
  const std::uint64_t length = (*node.text)->text.size();
  // Clamping comes before the cut mapping because `length` counts source bytes, not shown ones.
  std::uint64_t s = std::min(start, length);
  std::uint64_t e = std::min(end, length);
  if (s >= e) return;
  if (node.text_cut) {
    s = shown_bound(s, false, *node.text_cut);
    e = shown_bound(e, true, *node.text_cut);
  }
  const float scale = metrics.scale_factor;
  const Point origin = text_origin(node, node_rect_in(states, metrics, nodes, index, true), scale);
  for (const SelectionRect& r :
       paragraphs_selection_rects(text_ref_of(*node.measured_text), s, e)) {
    const auto at = [&](double v) { return static_cast<float>(v) / scale; };
    // Boxes are appended, so what `out` already holds is kept.
    out.push_back(Rect{at(r.x0) + origin.x, at(r.y0) + origin.y, at(r.x1 - r.x0), at(r.y1 - r.y0)});
  }
}

}  // namespace tarn
