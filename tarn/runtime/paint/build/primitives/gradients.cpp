/*
 * Turns a box's gradients and dashed borders into instance records, and snaps border widths to
 * device pixels. A vertical gradient becomes one record; a stop gradient becomes one record per
 * visible pair of neighbouring stops. The geometry of a stop gradient is worked out once for the
 * whole box, then shifted for the radial segments whose rect is tightened, so that all segments
 * still describe the same gradient.
 */
#include "tarn/runtime/paint/build/primitives/gradients.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/paint/build/primitives/state_layer.h"

namespace tarn {
namespace {

Instance box_base(const PaintBox& box) {
  Instance r;
  r.rect = box.rect;
  r.radii = box.radii;
  r.clip = box.clip;
  r.fade = box.fade;
  return r;
}

Vec4 scaled(const Vec4& v, float by) {
  return Vec4{v.x * by, v.y * by, v.z * by, v.w * by};
}

// A linear gradient yields its direction divided by the length of the gradient line, so crossing
// the box along it advances t by 1: at angle 0 a box 40 high gives (0, -1/40). A radial one yields
// its centre relative to the box corner and its radii in device pixels. The 0.001 floors keep a
// flat box from dividing by zero and a radius from reaching zero.
Vec4 stop_geometry(const PaintBox& box, const StopGradient& g, float scale) {
  const float w = box.rect.z;
  const float h = box.rect.w;
  if (g.linear) {
    const float s = std::sin(g.angle);
    const float c = std::cos(g.angle);
    const float length = std::max(std::abs(s) * w + std::abs(c) * h, 0.001f);
    return Vec4{s / length, -c / length, 0, 0};
  }
  return Vec4{g.center_x * w, g.center_y * h, std::max(g.radius_x * scale, 0.001f),
              std::max(g.radius_y * scale, 0.001f)};
}

// The part of the box a radial segment ending at `t` can colour.
Vec4 radial_segment_rect(const PaintBox& box, const Vec4& uv, float t) {
  // The ellipse at `t`, one pixel wider, rounded outwards and cut to the box. With a box of 0, 0,
  // 100, 100, centre 50 and radius 40, t = 0.5 spans 29 to 71. An ellipse wholly outside the box
  // comes out with a negative size, which the caller drops.
  const Vec4& b = box.rect;
  const float cx = b.x + uv.x;
  const float cy = b.y + uv.y;
  const float x0 = std::max(b.x, std::floor(cx - t * uv.z - 1));
  const float y0 = std::max(b.y, std::floor(cy - t * uv.w - 1));
  const float x1 = std::min(b.x + b.z, std::ceil(cx + t * uv.z + 1));
  const float y1 = std::min(b.y + b.w, std::ceil(cy + t * uv.w + 1));
  return Vec4{x0, y0, x1 - x0, y1 - y0};
}

// Each corner of the box keeps its radius where the segment reaches it.
Vec4 reached_radii(const PaintBox& box, const Vec4& rect) {
  // A corner counts as reached only when the segment touches both of its edges; elsewhere the
  // radius is 0, so a segment inside the box isn't rounded.
  const Vec4& b = box.rect;
  const bool left = rect.x <= b.x;
  const bool top = rect.y <= b.y;
  const bool right = rect.x + rect.z >= b.x + b.z;
  const bool bottom = rect.y + rect.w >= b.y + b.w;
  return Vec4{left && top ? box.radii.x : 0, right && top ? box.radii.y : 0,
              right && bottom ? box.radii.z : 0, left && bottom ? box.radii.w : 0};
}

}  // namespace

void push_vertical_gradient(DisplayList& list, const PaintBox& box, const Color& top,
                            const Color& bottom, const std::optional<Vec4>& under,
                            const PaintColors& colors) {
  // With a background beneath, the colour is laid over it at full opacity and the opacity is
  // applied once to the result, so gradient and background fade together as one surface.
  const auto record_color = [&](const Color& c) {
    if (!under) return srgb_encode_color(c, colors.opacity, colors.srgb_encode);
    return scaled(color_over(srgb_encode_color(c, 1, colors.srgb_encode), *under), colors.opacity);
  };
  const Vec4 t = record_color(top);
  const Vec4 b = record_color(bottom);
  // One visible end is enough, since a fade from transparent still draws.
  if (!(t.w > kVisibleAlpha || b.w > kVisibleAlpha)) return;
  Instance r = box_base(box);
  r.fill = t;
  r.params = Vec4{0, 4, 0, 1};
  r.uv = b;
  list.instances.push_back(r);
}

void push_stop_gradient(DisplayList& list, const PaintBox& box, const StopGradient& gradient,
                        std::span<const ColorStop> stops, float scale, const PaintColors& colors) {
  // Also keeps size() - 1 from wrapping round on an empty span.
  if (stops.size() < 2) return;
  const Vec4 uv = stop_geometry(box, gradient, scale);
  const size_t last = stops.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const Vec4 from = srgb_encode_color(stops[i].color, colors.opacity, colors.srgb_encode);
    const Vec4 to = srgb_encode_color(stops[i + 1].color, colors.opacity, colors.srgb_encode);
    if (!(from.w > kVisibleAlpha) && !(to.w > kVisibleAlpha)) continue;
    Instance r = box_base(box);
    r.uv = uv;
    // The last radial segment keeps the whole box, because the colour past the last stop is its to
    // fill.
    if (!gradient.linear && i + 1 != last) {
      r.rect = radial_segment_rect(box, uv, stops[i + 1].t);
      // The renderer finds the centre from the record's own corner.
      r.uv.x -= r.rect.x - box.rect.x;
      r.uv.y -= r.rect.y - box.rect.y;
    }
    // Drops segments that miss the box, and empty boxes. This must follow the tightening above, as
    // must the choice of radii below.
    if (!(r.rect.z > 0 && r.rect.w > 0)) continue;
    r.radii = reached_radii(box, r.rect);
    r.fill = from;
    r.border = to;
    // A t of 1.5 or more, stored as t + 2, is a boundary shared with the
    // neighbouring segment, which owns what lies beyond it.
    const float t0 = stops[i].t + (i > 0 ? 2.0f : 0.0f);
    // Stops at 0, 0.5 and 1 give the pairs (0, 2.5) and (2.5, 1). The marking only works while
    // unshared ends stay below 1.5 and shared ones are at least -0.5.
    const float t1 = stops[i + 1].t + (i + 1 != last ? 2.0f : 0.0f);
    r.params = Vec4{t0, 11, 0, t1};
    list.instances.push_back(r);
  }
}

Instance dashed_border_record(const PaintBox& box, float width, const DashPattern& dashes,
                              const Color& top, const std::optional<Color>& bottom, float scale,
                              const PaintColors& colors) {
  Instance r = box_base(box);
  r.fill = srgb_encode_color(top, colors.opacity, colors.srgb_encode);
  r.border = srgb_encode_color(bottom.value_or(top), colors.opacity, colors.srgb_encode);
  r.params = Vec4{width, 10, 0, 1};
  // The dash lengths are in layout units and scaled here; `width` already is in device pixels and
  // must not be scaled again.
  r.uv = Vec4{dashes.dash * scale, dashes.gap * scale, dashes.phase * scale, 0};
  return r;
}

float snap_border_width(float width, float device_scale, float paint_scale) {
  float w = width * device_scale;
  // Zero stays zero, so the minimum of one pixel never invents a border; infinities and NaN pass
  // through unsnapped.
  if (w != 0 && std::isfinite(w)) {
    // The magnitude is snapped and the sign put back: 0.4 becomes 1, 1.25 becomes 1, 1.99 becomes
    // 2 and -2.5 becomes -2.
    w = std::copysign(std::max(std::floor(std::abs(w) + 1.0f / 64.0f), 1.0f), w);
  }
  // Applied after snapping, so a scaled node may end up with a fractional width: 1 pixel at 0.5 is
  // 0.5.
  return w * paint_scale;
}

}  // namespace tarn
