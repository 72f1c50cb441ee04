/*
 * Works out the device-pixel box of a text whose overflow may fade and whether the text runs past
 * it. text_overflow_box takes the node's insets off the drawn rectangle, compares what is left
 * with the layout's width, and returns the box both as it is and cut by the clip.
 */
#include "tarn/runtime/paint/content/overflow_box.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// The text's single layout, when the node is a text whose overflow paint
// fades: live texts, whose content changes under a fixed box, and lines
// that ask to fade where they are cut.
const textlayout::Layout* fading_layout(const RetainedNode& n) {
  if (!n.text || !n.measured_text) return nullptr;
  const auto* layout = std::get_if<TextLayout>(&*n.measured_text);
  if (layout == nullptr) return nullptr;
  const TextSpec& spec = **n.text;
  const bool live = spec.extras && (*spec.extras)->live_text;
  if (!live && spec.truncate_fade == 0) return nullptr;
  return layout->get();
}

// A rectangle that misses the clip comes out reversed, with its left edge past its right or its
// top past its bottom.
Vec4 cut_by_clip(const Vec4& r, const Vec4& clip) {
  return {std::fmax(r.x, clip.x), std::fmax(r.y, clip.y), std::fmin(r.z, clip.z),
          std::fmin(r.w, clip.w)};
}

}  // namespace

OverflowBox text_overflow_box(const PaintCx& px, std::uint32_t node, const OverflowQuery& q) {
  const RetainedNode& n = px.tree.nodes.at(node);
  const textlayout::Layout* layout = fading_layout(n);
  if (layout == nullptr) return {q.rect, q.rect, TextOverflow::NotText};
  const float l = px.metrics.scale_factor;
  const float c = q.content_scale;
  const float pl = n.insets[0] * c * l;
  const float pr = n.insets[2] * c * l;
  Vec4 r = q.rect;
  r.x += pl;
  r.z -= pr;
  r.y += n.insets[1] * c * l;
  r.w -= n.insets[3] * c * l;
  const float available = (q.span_end - q.span_start) - pl - pr;
  const float drawn = layout->width * c;
  const float reach = std::max(available, drawn);
  const float node_width = n.size.x;
  // Two tests must agree, on the node's laid-out width and on the drawn box, each with half a
  // pixel of slack. At device scale 2, a 100 wide node with side insets of 10 has room for 160; a
  // layout of 180 drawn at scale 1 in a box of 160 overflows by 20.
  const bool wider =
      layout->width > std::max(node_width - n.insets[0] - n.insets[2], 0.0f) * l + 0.5f;
  if (wider && drawn > 0.5f * c + std::max(available, r.z - r.x)) {
    const float overrun = std::max(drawn - (r.z - r.x), 0.0f);
    return {cut_by_clip(r, q.clip), r, TextOverflow::Overflows, overrun, layout->rtl};
  }
  // Only the end edge moves, and only outwards. The result's rtl flag keeps its default here, so
  // it is false even for right-to-left text.
  if (layout->rtl)
    r.x = std::min(r.x, r.z - reach);
  else
    r.z = std::max(r.z, r.x + reach);
  return {cut_by_clip(r, q.clip), r, TextOverflow::Fits};
}

}  // namespace tarn
