#include "tarn/runtime/paint/placement.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/float_math.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/paint_reads.h"

namespace tarn {

namespace {

std::optional<Color> fill_color(const Runtime& rt, const RetainedNode& node) {
  if (auto live = rt.motion.scene.color(node.node_id, kFillColorChannel)) return live;
  if (node.decor) return (*node.decor)->fill_color;
  return std::nullopt;
}

bool has_background(const Runtime& rt, const RetainedNode& node) {
  const std::optional<Color> fill = fill_color(rt, node);
  return fill && fill->a > 0.0f;
}

// A drawn width within 1/32 device pixel of the layout width, rounded to
// device pixels, is that width: the scale motion of a parent does not
// leave its children a hair off the pixel grid.
float snap_size(float drawn, float laid, float device_scale) {
  const float rounded = std::round(laid * device_scale);
  return std::fabs(drawn - rounded) < 1.0f / 32.0f ? rounded : drawn;
}

// A running pulse, keyframe cycle or sequence multiplies the node's
// opacity by its current sample, at the node's owner-clock time.
float loop_opacity(const Runtime& rt, const RetainedNode& node) {
  const LoopState* loop = rt.paint.loops.find(node.node_id);
  if (loop == nullptr) return 1.0f;
  const bool fades = std::holds_alternative<Pulse>(loop->shape) ||
                     std::holds_alternative<Keyframes>(loop->shape) ||
                     std::holds_alternative<Sequence>(loop->shape);
  if (!fades) return 1.0f;
  const double t = rt.motion.scene.store().owner_time(node.node_id);
  return loop->value(t, rt.motion.clock, rt.motion.reduced_motion != 0);
}

void place_opacity(const Runtime& rt, const RetainedNode& node, const FrameRecord& frame,
                   PaintRecord& record, NodePlacement& p) {
  const float loop = loop_opacity(rt, node);
  p.inherited = record.opacity[0];
  p.node_opacity = frame.opacity * loop;
  p.composed = base::clamp01(p.inherited * p.node_opacity);
  record.layer_opacity = base::clamp01(record.layer_opacity * frame.opacity * loop);
  if (has_background(rt, node)) {
    const auto hover = rt.motion.scene.value(node.node_id, kHoverChannel);
    record.hover = hover ? base::clamp01((*hover)[0]) : 0.0f;
  }
}

// The node's own scale moves it about its pivot; the record keeps the
// whole chain as one scale and shift.
void place_scale(const RetainedNode& node, const FrameRecord& frame, PaintRecord& record,
                 NodePlacement& p) {
  p.own_scale = frame.scale_x * node.scale;
  const float parent = record.scale;
  if (p.own_scale != 1.0f) {
    const float ox = frame.x + record.offset_x + frame.pivot.x * frame.width;
    const float oy = frame.y + record.offset_y + frame.pivot.y * frame.height;
    record.scale_shift_x += parent * ox * (1.0f - p.own_scale);
    record.scale_shift_y += parent * oy * (1.0f - p.own_scale);
  }
  record.scale = parent * p.own_scale;
  record.blur = frame.blur * record.scale + record.blur;
}

struct Stuck {
  float offset = 0.0f;
  bool horizontal = false;
};

// How far the node must move along its axis to stay `inset` inside the
// band its scroll container shows, until the container's far end pushes it
// back; none for a node that does not stick.
std::optional<Stuck> stuck_offset(const Runtime& rt, std::uint32_t index, const FrameRecord& frame,
                                  float height, const PaintRecord& record) {
  if (!rt.scroll.sticky.on) return std::nullopt;
  const RetainedNode& node = rt.tree.nodes[index];
  const std::optional<StickySpec> spec = sticky_spec_of(rt.scroll.sticky, node);
  if (!spec || spec->edge == StickyEdge::None) return std::nullopt;
  const bool horizontal = spec->edge == StickyEdge::Horizontal;
  const std::optional<ScrollContainerView> view = scroll_container_view(rt.tree, rt.paint.display_list, index, horizontal);
  if (!view) return Stuck{0.0f, horizontal};
  // Where the node sits unstuck, without its own offset motion.
  const auto motion = rt.motion.scene.value(node.node_id, prop::kOffset);
  const float moved = motion ? (*motion)[horizontal ? 0 : 1] : 0.0f;
  const float y0 = (horizontal ? frame.x + record.offset_x : frame.y + record.offset_y) - moved;
  const float y1 = y0 + (horizontal ? frame.width : height);
  const float i = spec->inset;
  // A NaN distance to the near edge leaves the far end to decide.
  const float t = spec->edge == StickyEdge::Bottom
                      ? std::fmin(0.0f, std::fmax(view->start - y0, view->end - i - y1))
                      : std::fmax(0.0f, std::fmin(view->start + i - y0, view->end - y1));
  return Stuck{std::isfinite(t) ? t : 0.0f, horizontal};
}

void place_sticky(const Runtime& rt, std::uint32_t index, const FrameRecord& frame, float height,
                  PaintRecord& record, NodePlacement& p) {
  const std::optional<Stuck> stuck = stuck_offset(rt, index, frame, height, record);
  if (!stuck) return;
  p.stuck = stuck->offset;
  if (stuck->horizontal) {
    record.offset_x += stuck->offset;
    record.origin_x += stuck->offset;
  } else {
    record.offset_y += stuck->offset;
    record.origin_y += stuck->offset;
  }
}

bool drawn_scaled(const PaintRecord& record) {
  return std::fabs(record.scale - 1.0f) > 1e-5f || std::fabs(record.scale_shift_x) > 1e-5f ||
         std::fabs(record.scale_shift_y) > 1e-5f;
}

bool near_view(const Vec4& edges, const Vec4& clip, float width, float height, float margin) {
  const float grow = margin + 2.0f;
  const Vec4 view{std::max(clip.x, 0.0f) - grow, std::max(clip.y, 0.0f) - grow,
                  std::min(clip.z, width) + grow, std::min(clip.w, height) + grow};
  return edges.z > view.x && edges.x < view.z && edges.w > view.y && edges.y < view.w;
}

SnapEdges rounded(const Vec4& e) {
  return {std::round(e.x), std::round(e.y), std::round(e.z), std::round(e.w)};
}

// A scaled node is placed by the pixel snapper: crisp once its scale
// rests, blended from its exact place while the scale moves, so that it
// never jumps by a pixel.
void blend_snap(Runtime& rt, std::uint64_t node_id, std::array<float, 2> origin,
                PaintRecord& record, NodePlacement& p) {
  PixelSnapState& snap = rt.paint.pass.snap;
  const SnapRects rects{{p.edges.x, p.edges.y, p.edges.z, p.edges.w}, rounded(p.edges)};
  const std::uint64_t motion = snap.track_motion(node_id, rects, origin, false);
  const SnapRecord r =
      pixel_snap_rect(snap, node_id, TravelSnap{}, rects, origin, motion, record.scale, nullptr);
  p.edges = {r.rect[0], r.rect[1], r.rect[2], r.rect[3]};
  record.snap_hint.reset();
}

void snap_node(Runtime& rt, std::uint64_t node_id, const FrameRecord& frame, const Vec4& clip,
               bool own_box, PaintRecord& record, NodePlacement& p) {
  const float ds = rt.metrics.scale_factor;
  const bool eligible = record.unsnapped == 0 && frame.rotation == 0.0f &&
                        near_view(p.edges, clip, rt.metrics.logical_width * ds,
                                  rt.metrics.logical_height * ds, p.margin);
  if (frame.rotation != 0.0f) record.unsnapped = 1;
  if (!eligible) {
    record.snap_hint.reset();
    return;
  }
  const std::array<float, 2> fraction{record.origin_x * ds, record.origin_y * ds};
  // A frame that moved this step is placed where motion has it: the
  // renderer-alone frames of slides move such content at exact positions.
  const bool moving = (frame.flags & (frame_flag::kChanged | frame_flag::kParentChanged)) != 0;
  if (moving) {
    record.snap_hint.reset();
    return;
  }
  if (drawn_scaled(record)) {
    blend_snap(rt, node_id, fraction, record, p);
    return;
  }
  const SnapHint* hint = record.snap_hint ? &*record.snap_hint : nullptr;
  const PixelSnap snap =
      pixel_snap_rect({p.edges.x, p.edges.y, p.edges.z, p.edges.w}, {0, 0}, {0, 0}, fraction, hint);
  p.edges = {snap.rect[0], snap.rect[1], snap.rect[2], snap.rect[3]};
  p.snapped = true;
  if (own_box) {
    record.snap_hint = snap.own;
  } else {
    record.snap_hint.reset();
  }
}

}  // namespace

bool draws_own_box(const Runtime& rt, std::uint32_t index) {
  const RetainedNode& node = rt.tree.nodes[index];
  if (has_background(rt, node)) return true;
  if (!node.decor) return false;
  const Decor& d = **node.decor;
  const std::optional<Color> border = rt.motion.scene.color(node.node_id, kBorderColorChannel);
  return d.color_c.a > 0.0f || (d.border_width > 0.0f && border.value_or(d.border_color).a > 0.0f);
}

NodePlacement place_node(Runtime& rt, std::uint32_t index, const FrameRecord& frame,
                         const Vec4& clip, const GrowthPaint& growth, PaintRecord& record) {
  const RetainedNode& node = rt.tree.nodes[index];
  const float ds = rt.metrics.scale_factor;
  NodePlacement p;
  // A growing row moves with the animated heights above it, and is drawn
  // at its own.
  record.offset_y += growth.row_shift[index];
  record.origin_y += growth.row_shift[index];
  const float extent = growth.row_extent[index];
  const float height = extent >= 0.0f ? extent : frame.height;
  place_sticky(rt, index, frame, height, record, p);
  place_opacity(rt, node, frame, record, p);
  place_scale(node, frame, record, p);
  p.margin = 3.0f * record.blur * ds;
  const float x = record.scale * (frame.x + record.offset_x) + record.scale_shift_x;
  const float y = record.scale * (frame.y + record.offset_y) + record.scale_shift_y;
  const float w = snap_size(frame.width * record.scale * ds, node.size.x, ds);
  const float h = snap_size(height * record.scale * ds, node.size.y, ds);
  p.edges = {x * ds, y * ds, x * ds + w, y * ds + h};
  snap_node(rt, node.node_id, frame, clip, draws_own_box(rt, index), record, p);
  return p;
}

}  // namespace tarn
