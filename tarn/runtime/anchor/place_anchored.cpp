/*
 * Turns an anchor rectangle and a chain scale into the translation and scale that paint applies to
 * a node. anchored_position picks the corner where the element must appear; the translation is
 * then measured from the frame the scene currently gives the node, or from its laid rectangle when
 * the scene has none. At scale 1 that difference is the whole answer, otherwise it also allows for
 * the scaling about the grow origin.
 */
#include "tarn/runtime/anchor/place_anchored.h"

#include <cmath>
#include <optional>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/anchor.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/semantic_record.h"

namespace tarn {
namespace {

constexpr PropId kFrameChannel = 1;

// The element grows from its edge nearest the anchor, at the point of that
// edge its alignment names.
Point grow_origin(const AnchorSpec& spec, const Corners& anchor, Point at, Point size) {
  const auto along = [&](float start, float extent) {
    return spec.align == 1 ? start + extent / 2.0f : spec.align == 2 ? start + extent : start;
  };
  if (spec.side == AnchorSide::Left || spec.side == AnchorSide::Right) {
    // Centres are compared instead of reading the side from the spec, because anchored_position
    // may have flipped the element to the other side.
    const bool right_of = at.x + size.x / 2.0f > (anchor[0] + anchor[2]) / 2.0f;
    return {right_of ? at.x : at.x + size.x, along(at.y, size.y)};
  }
  const bool below = at.y + size.y / 2.0f > (anchor[1] + anchor[3]) / 2.0f;
  return {along(at.x, size.x), below ? at.y : at.y + size.y};
}

}  // namespace

void place_anchored(const RetainedNode& node, const WindowMetrics& metrics, const Scene& scene,
                    const AnchorSpec& spec, const Corners& anchor, float chain_scale,
                    bool parent_stop, AnchoredPaintState& state) {
  const float s = chain_scale;
  AnchorSpec scaled = spec;
  // Gap and size shrink together, so the flip and margin tests judge the element as drawn: a gap
  // of 8 at scale 0.5 counts as 4.
  if (s != 1.0f) scaled.gap *= s;
  const Point size{node.size.x * s, node.size.y * s};
  const Point at = anchored_position(scaled, anchor, size.x, size.y, metrics.logical_width,
                                     metrics.logical_height);
  Point base{node.laid_rect[0], node.laid_rect[1]};
  if (const std::optional<Rect> frame = scene.frame_rect(node.node_id, kFrameChannel)) {
    // Rounds the frame to steps of 1/(64 * scale_factor) points; at factor 2, 10.003 becomes
    // 1280/128 = 10.
    const float step = 64.0f * metrics.scale_factor;
    base = {std::round(frame->x * step) / step, std::round(frame->y * step) / step};
  }
  if (s == 1.0f) {
    state.translation = {at.x - base.x, at.y - base.y};
    state.scale = {};
    state.inherited = {};
    return;
  }
  const Point o = grow_origin(spec, anchor, at, size);
  // Undoes the scale about o, so that scaling afterwards lands on `at`. With s 0.5, at.x 100 and
  // o.x 110 the unscaled left edge goes to 90, and 110 + 0.5 * (90 - 110) = 100.
  state.translation = {(at.x - o.x) / s + o.x - base.x, (at.y - o.y) / s + o.y - base.y};
  state.scale = {s, o};
  state.stop = state.stop || parent_stop;
  state.inherited = state.stop ? ScaleAbout{} : ScaleAbout{s, o};
}

}  // namespace tarn
