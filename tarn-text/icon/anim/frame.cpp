/*
 * Draws one moment of an animated icon into an 8-bit coverage mask. render_animated_frame
 * evaluates the animations into a table of targets, then walks the draw list with two stacks in
 * AnimScratch: one of group frames holding matrix, style and visibility, and one of opacity
 * layers. A shape is built with its animated geometry and drawn into the topmost layer, or into
 * the mask when there is none. Closing a group that owns a layer merges it into whatever lies
 * below. rasterize_animated_icon is the one-shot route from SVG text to the mask at time zero.
 */
#include "tarn-text/icon/anim/frame.h"

#include <cmath>

#include "base/fatal.h"
#include "tarn-text/icon/anim/clamp.h"
#include "tarn-text/icon/draw.h"

namespace tarn::icon {
namespace {

// The square root of one half, the conic weight with which a corner traces an exact quarter
// ellipse.
constexpr float kQuarterWeight = 0.70710677f;

bool acceptable(const Matrix& m) {
  return m.within(4096, 65536);
}

// Builds the shape with animated values in place of the parsed ones. Limits are applied again
// here, after animation, because the effective value can differ from each parsed one. Returns
// nothing for a shape without area; lines and paths are exempt from that test.
std::optional<DrawShape> animated_geometry(const IconShape& shape, const AnimatedTarget& t) {
  auto pos = [](float v) { return clampf(v, -4096, 4096); };
  auto len = [](float v) { return clampf(v, 0, 4096); };
  if (const auto* c = std::get_if<IconCircle>(&shape)) {
    const float r = len(t.effective(slot::R, c->r));
    // clampf turns NaN into the lower bound, so a NaN radius arrives as 0 and nothing is drawn.
    if (!(r > 0)) return std::nullopt;
    return ShapeEllipse{pos(t.effective(slot::Cx, c->cx)), pos(t.effective(slot::Cy, c->cy)), r, r};
  }
  if (const auto* e = std::get_if<IconEllipse>(&shape)) {
    const float rx = len(t.effective(slot::Rx, e->rx)), ry = len(t.effective(slot::Ry, e->ry));
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    return ShapeEllipse{pos(t.effective(slot::Cx, e->cx)), pos(t.effective(slot::Cy, e->cy)), rx,
                        ry};
  }
  if (const auto* r = std::get_if<IconRect>(&shape)) {
    const float x = pos(t.effective(slot::X, r->x)), y = pos(t.effective(slot::Y, r->y));
    const float w = len(t.effective(slot::Width, r->width));
    const float h = len(t.effective(slot::Height, r->height));
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    std::optional<float> rx = r->rx, ry = r->ry;
    // An animated radius counts as given even if the element has none. One that is neither given
    // nor animated stays empty, so that it can follow the other below.
    if (rx || t.is_set(slot::Rx)) rx = len(t.effective(slot::Rx, rx.value_or(0)));
    if (ry || t.is_set(slot::Ry)) ry = len(t.effective(slot::Ry, ry.value_or(0)));
    const float rxp = rx ? *rx : ry ? *ry : 0.0f;
    const float ryp = ry ? *ry : rx ? *rx : 0.0f;
    // A radius may not exceed half its side: rx 8 on a width of 10 becomes 5, which keeps opposite
    // corners from crossing.
    const float rx2 = std::fmin(std::fmax(rxp, 0.0f), w / 2);
    const float ry2 = std::fmin(std::fmax(ryp, 0.0f), h / 2);
    if (rx2 == 0) return ShapeRoundRect{0, x, y, x + w, y + h};
    // Nearly equal radii use the plain round rectangle, which takes a single radius; unequal ones
    // need the path built below.
    if (std::fabs(rx2 - ry2) <= 1e-4f) return ShapeRoundRect{rx2, x, y, x + w, y + h};
    const float q = kQuarterWeight;
    return ShapePath{{PathSegment::move_to(x + rx2, y), PathSegment::line_to(x + w - rx2, y),
                      PathSegment::conic_to(q, x + w, y, x + w, y + ry2),
                      PathSegment::line_to(x + w, y + h - ry2),
                      PathSegment::conic_to(q, x + w, y + h, x + w - rx2, y + h),
                      PathSegment::line_to(x + rx2, y + h),
                      PathSegment::conic_to(q, x, y + h, x, y + h - ry2),
                      PathSegment::line_to(x, y + ry2), PathSegment::conic_to(q, x, y, x + rx2, y),
                      PathSegment::close()}};
  }
  if (const auto* l = std::get_if<IconLine>(&shape)) {
    return ShapePath{
        {PathSegment::move_to(pos(t.effective(slot::X1, l->x1)), pos(t.effective(slot::Y1, l->y1))),
         PathSegment::line_to(pos(t.effective(slot::X2, l->x2)),
                              pos(t.effective(slot::Y2, l->y2)))}};
  }
  return ShapePath{std::get<IconPath>(shape).segments};
}

// Fills first and strokes second, so both coverages land in the same destination. The opacity
// passed in multiplies the fill and stroke opacities separately.
void draw_animated_shape(const IconShapeItem& item, const AnimatedTarget& target, const Matrix& m,
                         float ox, float oy, uint32_t size, float opacity,
                         const ResolvedStyle& style, std::span<uint8_t> scratch,
                         std::span<uint8_t> dest) {
  const std::optional<DrawShape> shape = animated_geometry(item.geometry, target);
  if (!shape) return;
  // With fill unset a shape is filled unless it has a stroke paint. So a bare shape is filled, and
  // one with just a stroke is drawn as an outline.
  if (style.fill == IconPaint::Paint ||
      (style.fill == IconPaint::Unset && style.stroke != IconPaint::Paint)) {
    draw_shape(*shape, m, ox, oy, size, nullptr, style.fill_rule == FillRule::EvenOdd,
               style.fill_opacity * opacity, scratch, dest);
  }
  if (style.stroke == IconPaint::Paint && style.stroke_width > 0) {
    const StrokeStyle stroke{style.stroke_width, style.miter_limit, style.line_cap,
                             style.line_join};
    draw_shape(*shape, m, ox, oy, size, &stroke, false, style.stroke_opacity * opacity, scratch,
               dest);
  }
}

// An id beyond the table means the draw list and the evaluated targets do not belong together, so
// it stops the program instead of reading out of bounds.
const AnimatedTarget& target_of(const std::vector<AnimatedTarget>& targets, uint16_t id) {
  if (id >= targets.size()) base::fatal("animated icon target outside the target table");
  return targets[id];
}

// Scales a finished layer by its group opacity and joins it to the destination. Coverage 200 at
// opacity 0.5 adds 100. The shorter of the two buffers sets the length.
void merge_layer(const AnimOpacityLayer& layer, std::span<uint8_t> dest) {
  const size_t n = std::min(layer.coverage.size(), dest.size());
  for (size_t i = 0; i < n; ++i) {
    const float v = std::round(static_cast<float>(layer.coverage[i]) * layer.opacity);
    const uint8_t b = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
    dest[i] = coverage_union(dest[i], b);
  }
}

}  // namespace

// Resolves each field in the order animated value, own value, parent value. The clamps follow the
// animation, so an additive offset cannot push an opacity outside 0 to 1 or make a stroke width
// negative.
ResolvedStyle resolve_icon_style(const ResolvedStyle& p, const IconStyle& s,
                                 const AnimatedTarget& target) {
  ResolvedStyle r;
  r.stroke_width =
      clampf(target.effective(slot::StrokeWidth, s.stroke_width.value_or(p.stroke_width)), 0, 256);
  r.fill_opacity =
      clampf(target.effective(slot::FillOpacity, s.fill_opacity.value_or(p.fill_opacity)), 0, 1);
  r.stroke_opacity = clampf(
      target.effective(slot::StrokeOpacity, s.stroke_opacity.value_or(p.stroke_opacity)), 0, 1);
  r.miter_limit = s.miter_limit.value_or(p.miter_limit);
  r.fill = s.fill != IconPaint::Unset ? s.fill : p.fill;
  r.stroke = s.stroke != IconPaint::Unset ? s.stroke : p.stroke;
  r.line_cap = s.line_cap.value_or(p.line_cap);
  r.line_join = s.line_join.value_or(p.line_join);
  r.fill_rule = s.fill_rule.value_or(p.fill_rule);
  return r;
}

FrameActivity render_animated_frame(const AnimatedIconDoc& doc, uint32_t size, float pixel_scale,
                                    float offset_x, float offset_y, double t, double now,
                                    std::span<uint8_t> mask, AnimScratch& sc) {
  std::fill(mask.begin(), mask.end(), 0);
  // The scratch is reused between frames, so stacks left from an unbalanced draw list must be
  // emptied first.
  sc.layers.clear();
  sc.groups.clear();
  const size_t area = static_cast<size_t>(size) * size;
  sc.shape.resize(area);
  // Must run before the walk, which looks up each shape and group in sc.targets.
  const FrameActivity result = evaluate_animations(doc, t, now, sc.targets);
  // Maps view units to pixels: a pixel scale of 32 on a view size of 16 gives 2.
  const float k = pixel_scale / doc.view_size;
  AnimGroupFrame root{Matrix{k, 0, 0, k, 0, 0}, ResolvedStyle{}, true, false};
  // Evaluated at each use, since the top of the layer stack changes as groups open and close.
  auto dest = [&]() -> std::span<uint8_t> {
    return sc.layers.empty() ? mask : std::span<uint8_t>(sc.layers.back().coverage);
  };
  for (const IconDrawItem& item : doc.draw_list) {
    // Refers into sc.groups, so it must not be used after the push or pop further down.
    const AnimGroupFrame& parent = sc.groups.empty() ? root : sc.groups.back();
    if (const auto* g = std::get_if<IconGroupOpen>(&item)) {
      const AnimatedTarget& target = target_of(sc.targets, g->id);
      AnimGroupFrame frame{parent.matrix, resolve_icon_style(parent.style, g->style, target), false,
                           false};
      // An empty result or a combined matrix out of bounds leaves the group invisible, and its
      // content with it.
      const std::optional<Matrix> local = compose_target_transform(g->matrix, target);
      bool ok = false;
      if (local) {
        frame.matrix = parent.matrix * *local;
        ok = acceptable(frame.matrix);
      }
      const float o = clampf(target.effective(slot::Opacity, g->opacity), 0, 1);
      if (parent.visible && ok && !g->hidden) {
        frame.visible = o > 0;
        // A translucent group is drawn at full strength into its own layer and faded once at the
        // close, so overlaps between its children do not show through. Opacity 1 needs no layer,
        // and 0 hides the group.
        if (o > 0 && o < 1) {
          sc.layers.push_back({std::vector<uint8_t>(area, 0), o});
          frame.owns_layer = true;
        }
      }
      // Pushed even for an invisible group, so that its close pops the right frame.
      sc.groups.push_back(frame);
    } else if (std::holds_alternative<IconGroupClose>(item)) {
      if (sc.groups.empty()) continue;
      const bool owned = sc.groups.back().owns_layer;
      sc.groups.pop_back();
      if (owned && !sc.layers.empty()) {
        AnimOpacityLayer top = std::move(sc.layers.back());
        // The layer has to leave the stack before dest() is called, or dest() would not return the
        // buffer beneath it.
        sc.layers.pop_back();
        merge_layer(top, dest());
      }
    } else {
      const auto& shape = std::get<IconShapeItem>(item);
      if (!parent.visible || shape.hidden) continue;
      const AnimatedTarget& target = target_of(sc.targets, shape.id);
      // A shape's opacity goes straight into its fill and stroke, without a layer.
      const float o = clampf(target.effective(slot::Opacity, shape.opacity), 0, 1);
      if (!(o > 0)) continue;
      const std::optional<Matrix> local = compose_target_transform(shape.matrix, target);
      if (!local) continue;
      const Matrix combined = parent.matrix * *local;
      if (!acceptable(combined)) continue;
      const ResolvedStyle style = resolve_icon_style(parent.style, shape.style, target);
      draw_animated_shape(shape, target, combined, offset_x, offset_y, size, o, style, sc.shape,
                          dest());
    }
  }
  return result;
}

// Parses the icon and renders its state at time zero into a size by size mask. The two failure
// outcomes are passed on separately, so a caller can tell an icon without animation from an
// invalid one.
AnimatedRaster rasterize_animated_icon(const IconSource& icon, uint32_t size, float pixel_scale,
                                       float offset_x, float offset_y) {
  AnimParseOutcome parsed = parse_animated_icon(icon.svg, icon.view_size);
  if (std::holds_alternative<AnimNotAnimated>(parsed)) return AnimNotAnimated{};
  if (std::holds_alternative<AnimInvalid>(parsed)) return AnimInvalid{};
  std::vector<uint8_t> mask(static_cast<size_t>(size) * size, 0);
  AnimScratch scratch;
  scratch.groups.reserve(16);
  render_animated_frame(std::get<AnimatedIconDoc>(parsed), size, pixel_scale, offset_x, offset_y, 0,
                        0, mask, scratch);
  return mask;
}

}  // namespace tarn::icon
