/*
 * Paints the vector shape of a node: the motion scene and the reveal decide how much of it is
 * drawn, and the fit decides its offset and scale. A node without a visual record or a shape
 * paints nothing.
 */
#include "tarn/runtime/paint/content/vector_shape.h"

#include <cmath>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/content/placement.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/shape.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// A NaN extent counts as none.
float extent(float from, float to) {
  const float d = to - from;
  return d > 0.0f ? d : 0.0f;
}

ShapePlacement placement(const ElVisual& visual, const ContentPaintCx& cx, float device_scale) {
  const float box_w = extent(cx.box_min[0], cx.box_max[0]);
  const float box_h = extent(cx.box_min[1], cx.box_max[1]);
  const float k = device_scale * cx.scale;
  ShapePlacement at;
  at.stroke_width_scale = k;
  // A shape without a positive size cannot be divided into the box, so it is centred instead. A 20
  // by 10 shape in a 100 by 100 box gets the scales 5 and 10, while its strokes keep the uniform
  // scale `k` and are not distorted.
  if (visual.shape_fit == ShapeFit::Stretch && visual.shape_size.x > 0 && visual.shape_size.y > 0) {
    at.offset = {cx.box_min[0], cx.box_min[1]};
    at.scale = {box_w / visual.shape_size.x, box_h / visual.shape_size.y};
    return at;
  }
  at.scale = {k, k};
  if (snaps_content(cx)) {
    at.offset = {snap_coordinate(cx.content_min[0], cx.motion_offset[0]),
                 snap_coordinate(cx.content_min[1], cx.motion_offset[1])};
  } else {
    const float content_w = extent(cx.content_min[0], cx.content_max[0]);
    const float content_h = extent(cx.content_min[1], cx.content_max[1]);
    // Centres the content extent in the box: 40 in a box of 100 starts 30 in.
    at.offset = {cx.box_min[0] + (box_w - content_w) / 2, cx.box_min[1] + (box_h - content_h) / 2};
  }
  return at;
}

}  // namespace

std::optional<ShapeTrim> shape_trim(const Scene& scene, std::uint64_t node_id, float reveal) {
  if (scene.has_channel(node_id, kShapeTrimChannel)) {
    if (const auto window = scene.value(node_id, kShapeTrimChannel)) {
      const auto [a, b] = *window;
      // A window from 0.2 to 0.8 at a reveal of 0.5 draws 0.2 to 0.5. A channel without a value
      // falls through to the reveal alone.
      return ShapeTrim{a, a + (b - a) * reveal};
    }
  }
  if (reveal < 1.0f) return ShapeTrim{0.0f, reveal};
  return std::nullopt;
}

void paint_vector_shape(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx) {
  if (!node.visual || !(*node.visual)->shape) return;
  const ElVisual& visual = **node.visual;
  const Shape& whole = **visual.shape;
  const std::optional<ShapeTrim> trim = shape_trim(px.motion.scene, node.node_id, cx.reveal);
  // Owns the cut items until paint_shape has returned; an untrimmed shape is painted straight from
  // the node without a copy.
  const Shape trimmed = trim ? trim_shape(whole, trim->start, trim->end) : Shape{};
  paint_shape(px.paint.display_list, trim ? trimmed.items : whole.items,
              placement(visual, cx, px.metrics.scale_factor), cx.opacity,
              px.paint.srgb_colors == SrgbColors::On, cx.clip, cx.clip_fade);
}

}  // namespace tarn
