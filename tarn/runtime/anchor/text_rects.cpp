#include "tarn/runtime/anchor/text_rects.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

constexpr std::uint64_t kEllipsisBytes = 3;
enum class LineAlign : std::uint8_t { Start, Center, End };

// The text layout of a node and how its single line is aligned.
struct PlacedText {
  TextRef ref;
  LineAlign align = LineAlign::Start;
  bool rtl = false;
  float width = 0.0f;  // device pixels
};

LineAlign line_align(textlayout::Alignment alignment, bool rtl) {
  using textlayout::Alignment;
  switch (alignment) {
    case Alignment::Center:
      return LineAlign::Center;
    case Alignment::End:
      return LineAlign::End;
    case Alignment::Left:
      return rtl ? LineAlign::End : LineAlign::Start;
    case Alignment::Right:
      return rtl ? LineAlign::Start : LineAlign::End;
    case Alignment::Start:
    case Alignment::Justify:
      break;
  }
  return LineAlign::Start;
}

PlacedText placed_text(const MeasuredText& measured, bool node_rtl) {
  if (const TextLayout* layout = std::get_if<TextLayout>(&measured)) {
    const textlayout::Layout& l = **layout;
    return PlacedText{{nullptr, &l}, line_align(l.alignment, l.rtl), l.rtl, l.width};
  }
  const ParagraphList& list = *std::get<SharedParagraphs>(measured);
  const auto align = list.alignment == 1   ? LineAlign::Center
                     : list.alignment == 2 ? LineAlign::End
                                           : LineAlign::Start;
  return PlacedText{{&list, nullptr}, align, node_rtl, list.layout_width()};
}

// A bound of the source text in the text the layout shows, where the
// three-byte ellipsis stands for the cut [g, h).
std::uint64_t shown_bound(std::uint64_t p, bool is_end, const ByteRange& cut) {
  if (p < cut.start) return p;
  if (p < cut.end) return is_end ? cut.start + kEllipsisBytes : cut.start;
  return p - cut.end + cut.start + kEllipsisBytes;
}

// The layout's width as the line measures it: 1/64 px steps, in points.
float measured_line_width(float device_width, float scale) {
  return std::max(std::ceil((device_width - 0.001f) * 64.0f), 0.0f) / 64.0f / scale;
}

Point text_origin(const RetainedNode& node, const Rect& box, const PlacedText& text, float scale) {
  const auto [left, top, right, bottom] = node.insets;
  Point origin{box.x + left, box.y + top};
  const bool wraps = node.text && (*node.text)->wrap != 0;
  if (wraps) return origin;
  const float right_edge = box.x + box.width - right;
  const float m = measured_line_width(text.width, scale);
  const bool at_end =
      text.align == LineAlign::End ? !text.rtl : text.align == LineAlign::Start && text.rtl;
  if (text.align == LineAlign::Center) origin.x += (right_edge - origin.x - m) / 2.0f;
  if (at_end) origin.x = right_edge - m;
  return origin;
}

}  // namespace

void laid_text_rects(const ScrollTable& states, const WindowMetrics& metrics,
                     std::span<const RetainedNode> nodes, std::uint32_t index, std::uint64_t start,
                     std::uint64_t end, std::vector<Rect>& out) {
  const RetainedNode& node = nodes[index];
  if (!node.measured_text || !node.text) return;
  const std::uint64_t length = (*node.text)->text.size();
  std::uint64_t s = std::min(start, length);
  std::uint64_t e = std::min(end, length);
  if (s >= e) return;
  if (node.text_cut) {
    s = shown_bound(s, false, *node.text_cut);
    e = shown_bound(e, true, *node.text_cut);
  }
  const float scale = metrics.scale_factor;
  const PlacedText text = placed_text(*node.measured_text, node.rtl);
  const Point origin =
      text_origin(node, node_rect_in(states, metrics, nodes, index, true), text, scale);
  for (const SelectionRect& r : paragraphs_selection_rects(text.ref, s, e)) {
    const auto at = [&](double v) { return static_cast<float>(v) / scale; };
    out.push_back(Rect{at(r.x0) + origin.x, at(r.y0) + origin.y, at(r.x1 - r.x0), at(r.y1 - r.y0)});
  }
}

}  // namespace tarn
