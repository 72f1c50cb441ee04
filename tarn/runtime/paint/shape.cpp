/*
 * Turns stroke and fill items into display list instances, one per stroke segment and one per fill
 * triangle. Points are scaled and offset before any bounds are taken, so the records hold placed
 * coordinates. Colour is encoded once per item, while clip and packed fade are shared by the whole
 * call.
 */
#include "tarn/runtime/paint/shape.h"

#include <algorithm>

namespace tarn {

namespace {

// Below this premultiplied alpha an item would not change a pixel.
constexpr float kInvisibleAlpha = 0.0005f;

struct ShapeRecordBase {
  Vec4 fill;
  Vec4 clip;
  UVec4 fade;
};

Point place(const ShapePlacement& at, Point p) {
  return {p.x * at.scale.x + at.offset.x, p.y * at.scale.y + at.offset.y};
}

// The first point seeds the extremes, so the list must not be empty. Points (10, 20) and (30, 25)
// with margin 2 give origin (8, 18) and size 24 by 9.
Vec4 bounds_of(std::initializer_list<Point> points, float margin) {
  float x0 = points.begin()->x, y0 = points.begin()->y, x1 = x0, y1 = y0;
  for (Point p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0 - margin, y0 - margin, x1 - x0 + 2.0f * margin, y1 - y0 + 2.0f * margin};
}

void paint_stroke(DisplayList& list, const ShapeStroke& stroke, const ShapePlacement& at,
                  const ShapeRecordBase& base) {
  const std::size_t n = stroke.points.size();
  // An open stroke needs two points, but a closed one with a single point still emits a
  // zero-length segment from that point to itself.
  if (stroke.closed ? n == 0 : n < 2) return;
  const float half = stroke.width * at.stroke_width_scale * 0.5f;
  // The margin has a floor of 1.5, so a very thin line still gets a rectangle around it; a half
  // width of 2 gives 3.
  const float margin = std::max(half, 0.5f) + 1.0f;
  const auto segment = [&](Point a, Point b) {
    a = place(at, a);
    b = place(at, b);
    list.instances.push_back(Instance{
        .rect = bounds_of({a, b}, margin),
        .radii = {a.x, a.y, b.x, b.y},
        .fill = base.fill,
        .border = {},
        .params = {half, static_cast<float>(InstanceKind::Stroke), stroke.round_caps ? 1.0f : 0.0f,
                   1.0f},
        .uv = {},
        .clip = base.clip,
        .fade = base.fade,
    });
  };
  for (std::size_t k = 1; k < n; ++k)
    segment(stroke.points[k - 1], stroke.points[k]);
  if (stroke.closed) segment(stroke.points[n - 1], stroke.points[0]);
}

void paint_fill(DisplayList& list, const ShapeFill& fill, const ShapePlacement& at,
                const ShapeRecordBase& base) {
  // The record has no slot of its own for corners: the first two go in the radii, the third in the
  // uv, and the edge value in the first parameter.
  for (const Triangle& t : triangulate_polygon(fill.points)) {
    const Point a = place(at, fill.points[t.a]);
    const Point b = place(at, fill.points[t.b]);
    const Point c = place(at, fill.points[t.c]);
    list.instances.push_back(Instance{
        .rect = bounds_of({a, b, c}, 0.0f),
        .radii = {a.x, a.y, b.x, b.y},
        .fill = base.fill,
        .border = {},
        .params = {static_cast<float>(t.edges), static_cast<float>(InstanceKind::Triangle), 0.0f,
                   1.0f},
        .uv = {c.x, c.y, 0.0f, 0.0f},
        .clip = base.clip,
        .fade = base.fade,
    });
  }
}

}  // namespace

void paint_shape(DisplayList& list, const std::vector<ShapeItem>& items,
                 const ShapePlacement& placement, float opacity, bool srgb, const Vec4& clip,
                 const ClipFade& fade) {
  const UVec4 packed_fade = pack_clip_fade(fade, clip);
  for (const ShapeItem& item : items) {
    const Color& color = std::visit([](const auto& i) -> const Color& { return i.color; }, item);
    const ShapeRecordBase base{srgb_encode_color(color, opacity, srgb), clip, packed_fade};
    // The test uses the encoded fill, so the opacity passed in counts too, and an invisible
    // polygon is dropped before it is triangulated.
    if (base.fill.w <= kInvisibleAlpha) continue;
    if (const auto* stroke = std::get_if<ShapeStroke>(&item)) {
      paint_stroke(list, *stroke, placement, base);
    } else {
      paint_fill(list, std::get<ShapeFill>(item), placement, base);
    }
  }
}

}  // namespace tarn
