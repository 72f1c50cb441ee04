/*
 * A small software painter for colour glyphs, built on three stacks: transforms, clips and layers.
 * Outlines and boxes are turned into canvas-space paths, rasterised by FreeType into coverage and
 * multiplied with the clip they are nested in, so the top clip alone describes what may be
 * painted. A fill visits the pixels of that clip, maps each centre back into brush space,
 * evaluates the brush there and blends the colour into the top layer. Colours stay premultiplied
 * floats until the final image is made. A running count of the pixels touched lets the caller stop
 * costly graphs.
 */
#include "tarn-text/raster/colr_canvas.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <span>

namespace tarn {
namespace {

constexpr size_t kGradientSamples = 64;
// Paths reaching further than this from the canvas are not rasterised: the
// 26.6 coordinates FreeType takes would overflow its rasteriser's range.
constexpr float kMaxPathReach = 32768;

// Half-open: x1 and y1 lie one past the last pixel.
struct PixelBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Control points are included. A curve stays within the hull of its points, so a box around them
// is sure to hold it, if at times a little loosely.
std::vector<Point> segment_points(std::span<const GlyphSegment> segments) {
  std::vector<Point> points;
  for (const GlyphSegment& s : segments) {
    const int n = s.kind == GlyphSegmentKind::Cubic   ? 3
                  : s.kind == GlyphSegmentKind::Quad  ? 2
                  : s.kind == GlyphSegmentKind::Close ? 0
                                                      : 1;
    for (int i = 0; i < n; ++i)
      points.push_back({s.v[2 * i], s.v[2 * i + 1]});
  }
  return points;
}

// Floor of the least to ceiling of the greatest point, within `limit`;
// empty when nothing is left or a point is not finite.
PixelBox path_box(std::span<const Point> points, const ColrClip& limit) {
  if (points.empty()) return {};
  float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    lx = std::min(lx, p.x);
    ly = std::min(ly, p.y);
    hx = std::max(hx, p.x);
    hy = std::max(hy, p.y);
  }
  // Clamped while still a float, since a distant coordinate would not fit the integer cast.
  const auto clamp_to = [](float v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
  };
  PixelBox box;
  box.x0 = clamp_to(std::floor(lx), limit.x0, limit.x1);
  box.y0 = clamp_to(std::floor(ly), limit.y0, limit.y1);
  box.x1 = clamp_to(std::ceil(hx), limit.x0, limit.x1);
  box.y1 = clamp_to(std::ceil(hy), limit.y0, limit.y1);
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return {};
  return box;
}

// FreeType's outline of the segments, moved so that the box's top-left
// pixel is at the bitmap's top-left (FreeType's y runs up).
struct FreeTypePath {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;

  bool add(Point p, char tag, const PixelBox& box) {
    // The y axis is flipped against the box's bottom edge: in a box with rows 10 to 20, a point at
    // y 12 is 8 pixels up, stored as 512 in 26.6.
    const float x = p.x - static_cast<float>(box.x0), y = static_cast<float>(box.y1) - p.y;
    if (!(std::fabs(x) <= kMaxPathReach) || !(std::fabs(y) <= kMaxPathReach)) return false;
    points.push_back({std::lround(x * 64), std::lround(y * 64)});
    tags.push_back(tag);
    return true;
  }
  // FreeType records a contour by the index of its last point. A close followed by a move arrives
  // here twice with no new point, and the comparison keeps the contour from being listed again.
  void end_contour() {
    if (points.empty()) return;
    const short last = static_cast<short>(points.size() - 1);
    if (contours.empty() || contours.back() != last) contours.push_back(last);
  }
};

std::optional<FreeTypePath> freetype_path(std::span<const GlyphSegment> segments,
                                          const PixelBox& box) {
  FreeTypePath path;
  for (const GlyphSegment& s : segments) {
    bool ok = true;
    switch (s.kind) {
      case GlyphSegmentKind::Move:
        path.end_contour();
        ok = path.add({s.v[0], s.v[1]}, FT_CURVE_TAG_ON, box);
        break;
      case GlyphSegmentKind::Line:
        ok = path.add({s.v[0], s.v[1]}, FT_CURVE_TAG_ON, box);
        break;
      case GlyphSegmentKind::Quad:
        ok = path.add({s.v[0], s.v[1]}, FT_CURVE_TAG_CONIC, box) &&
             path.add({s.v[2], s.v[3]}, FT_CURVE_TAG_ON, box);
        break;
      case GlyphSegmentKind::Cubic:
        ok = path.add({s.v[0], s.v[1]}, FT_CURVE_TAG_CUBIC, box) &&
             path.add({s.v[2], s.v[3]}, FT_CURVE_TAG_CUBIC, box) &&
             path.add({s.v[4], s.v[5]}, FT_CURVE_TAG_ON, box);
        break;
      case GlyphSegmentKind::Close:
        path.end_contour();
        break;
    }
    // FreeType's outline is given its point count as a short, so longer paths are refused whole.
    if (!ok || path.points.size() >= SHRT_MAX) return std::nullopt;
  }
  path.end_contour();
  // A contour must start on the curve; a curve drawn without a move
  // starts one here.
  if (!path.tags.empty() && path.tags[0] != FT_CURVE_TAG_ON) return std::nullopt;
  return path;
}

// Non-zero anti-aliased coverage of the segments over the box, 0..255.
std::vector<uint8_t> rasterize_path(std::span<const GlyphSegment> segments, const PixelBox& box) {
  const uint32_t w = static_cast<uint32_t>(box.x1 - box.x0);
  const uint32_t h = static_cast<uint32_t>(box.y1 - box.y0);
  // Starts at zero, so a path that cannot be converted or rasterised covers nothing.
  std::vector<uint8_t> coverage(size_t{w} * h, 0);
  std::optional<FreeTypePath> path = freetype_path(segments, box);
  FT_Library lib = freetype::thread_library();
  if (!path || path->points.empty() || lib == nullptr) return coverage;
  FT_Outline outline{};
  outline.n_points = static_cast<short>(path->points.size());
  outline.n_contours = static_cast<short>(path->contours.size());
  outline.points = path->points.data();
  outline.tags = path->tags.data();
  outline.contours = path->contours.data();
  outline.flags = FT_OUTLINE_NONE;
  // The bitmap borrows the coverage vector, so FreeType draws straight into it. A positive pitch
  // puts the top row first, in line with the canvas.
  FT_Bitmap bitmap{};
  bitmap.rows = h;
  bitmap.width = w;
  bitmap.pitch = static_cast<int>(w);
  bitmap.buffer = coverage.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  // A failed call may have left partial coverage behind, so it is wiped.
  if (FT_Outline_Get_Bitmap(lib, &outline, &bitmap) != 0)
    std::fill(coverage.begin(), coverage.end(), 0);
  return coverage;
}

// The clip of a path (canvas pixels) inside the current clip.
ColrClip clip_from_path(std::span<const GlyphSegment> segments, const ColrClip& current) {
  // The box is limited to the current clip, which keeps every nested clip inside the canvas and
  // makes a clip within an empty one empty as well.
  const PixelBox box = path_box(segment_points(segments), current);
  ColrClip clip{box.x0, box.y0, box.x1, box.y1, {}, false};
  if (clip.empty()) return clip;
  const std::vector<uint8_t> raster = rasterize_path(segments, box);
  clip.coverage.resize(raster.size());
  const int32_t w = box.x1 - box.x0;
  for (int32_t y = box.y0; y < box.y1; ++y) {
    for (int32_t x = box.x0; x < box.x1; ++x) {
      const size_t i = static_cast<size_t>(y - box.y0) * static_cast<size_t>(w) +
                       static_cast<size_t>(x - box.x0);
      float m = static_cast<float>(raster[i]) / 255.0f;
      // The parent's mask is folded in: half coverage inside half coverage leaves 0.25. An
      // unmasked parent has nothing to add.
      if (!current.unmasked) m *= current.at(x, y);
      clip.coverage[i] = m;
    }
  }
  return clip;
}

// Sutherland–Hodgman against one side of an axis-aligned box.
template <typename Inside, typename Cross>
std::vector<Point> clip_polygon_side(const std::vector<Point>& in, Inside inside, Cross cross) {
  std::vector<Point> out;
  for (size_t i = 0; i < in.size(); ++i) {
    // The index wraps round so that the closing edge from the last point to the first is cut too.
    // cross is called only when the two points lie on opposite sides, so its divisor is not zero.
    const Point a = in[i], b = in[(i + 1) % in.size()];
    if (inside(b)) {
      if (!inside(a)) out.push_back(cross(a, b));
      out.push_back(b);
    } else if (inside(a)) {
      out.push_back(cross(a, b));
    }
  }
  return out;
}

// The polygon cut to the box grown by a pixel: a huge box clip keeps its
// edges near the canvas, where the rasteriser can take them.
std::vector<Point> clip_polygon(std::vector<Point> poly, const ColrClip& near) {
  // With a clip of 0..100, a box reaching from -1000000 to 1000000 is cut to -1..101. The spare
  // pixel keeps the cut edges, and their anti-aliasing, outside the visible area.
  const float x0 = static_cast<float>(near.x0) - 1, x1 = static_cast<float>(near.x1) + 1;
  const float y0 = static_cast<float>(near.y0) - 1, y1 = static_cast<float>(near.y1) + 1;
  const auto at_x = [](float x) {
    return [x](Point a, Point b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  const auto at_y = [](float y) {
    return [y](Point a, Point b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  poly = clip_polygon_side(
      poly, [x0](Point p) { return p.x >= x0; }, at_x(x0));
  poly = clip_polygon_side(
      poly, [x1](Point p) { return p.x <= x1; }, at_x(x1));
  poly = clip_polygon_side(
      poly, [y0](Point p) { return p.y >= y0; }, at_y(y0));
  poly = clip_polygon_side(
      poly, [y1](Point p) { return p.y <= y1; }, at_y(y1));
  return poly;
}

PremulRgba mix(const PremulRgba& a, const PremulRgba& b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

using GradientTable = std::array<PremulRgba, kGradientSamples>;

// Needs at least one stop, in ascending order. Outside the stops the end colours hold. Between
// stops at 0.2 and 0.8, t = 0.5 mixes both halves equally.
PremulRgba sample_stops(std::span<const ColrStop> stops, std::span<const PremulRgba> colors,
                        float t) {
  if (t <= stops.front().offset) return colors.front();
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const float o0 = stops[i].offset, o1 = stops[i + 1].offset;
    if (t <= o1) return mix(colors[i], colors[i + 1], (t - o0) / std::max(o1 - o0, 1e-6f));
  }
  return colors.back();
}

// Resolves the palette once per fill and tabulates the gradient over 0..1, entry j standing for t
// = j/63, so that a pixel costs a lookup and not a search through the stops.
GradientTable gradient_table(std::span<const ColrStop> stops, const ColrPalette& palette) {
  std::vector<PremulRgba> colors;
  for (const ColrStop& s : stops)
    colors.push_back(palette.color(s.palette_index, s.alpha));
  GradientTable table;
  for (size_t j = 0; j < kGradientSamples; ++j)
    table[j] = sample_stops(stops, colors, static_cast<float>(j) / (kGradientSamples - 1));
  return table;
}

// Finds t such that q lies on the circle whose centre and radius are interpolated between the two
// given ones, by solving a·t² - 2b·t + c = 0. For concentric circles of radius 0 and 10 and a
// point 5 away, a = -100, b = 0 and c = 25, so the roots are ±0.5 and 0.5 is returned.
std::optional<float> radial_t(const ColrRadial& g, Point q) {
  const float dcx = g.c1.x - g.c0.x, dcy = g.c1.y - g.c0.y, dr = g.r1 - g.r0;
  const float dx = q.x - g.c0.x, dy = q.y - g.c0.y;
  const float a = dcx * dcx + dcy * dcy - dr * dr;
  const float b = dx * dcx + dy * dcy + g.r0 * dr;
  const float c = dx * dx + dy * dy - g.r0 * g.r0;
  const auto valid = [&](float t) { return g.r0 + t * dr >= 0; };
  // Without a square term the equation is linear; if b vanishes too, no single t fits and nothing
  // is painted.
  if (std::fabs(a) < 1e-6f) {
    if (std::fabs(b) < 1e-6f) return std::nullopt;
    const float t = c / (2 * b);
    return valid(t) ? std::optional(t) : std::nullopt;
  }
  const float disc = b * b - a * c;
  if (!(disc >= 0)) return std::nullopt;
  const float root = std::sqrt(disc);
  const float t1 = (b + root) / a, t2 = (b - root) / a;
  const float larger = std::max(t1, t2), smaller = std::min(t1, t2);
  // The larger root wins, as later circles lie over earlier ones, unless its radius would be
  // negative.
  if (valid(larger)) return larger;
  if (valid(smaller)) return smaller;
  return std::nullopt;
}

float sweep_t(const ColrSweep& g, Point q) {
  const double dx = q.x - g.center.x, dy = q.y - g.center.y;
  double angle = -std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  // Brings the angle into 0..360. A tiny negative angle can round up to exactly 360 here, which
  // the next line folds back to 0.
  angle -= 360.0 * std::floor(angle / 360.0);
  if (angle >= 360.0) angle = 0;
  const float span = g.end_angle - g.start_angle;
  if (!(std::fabs(span) > 1e-6f)) return 0;
  // A quarter sweep from the table's 0 to 90 degrees arrives as 360 to 270. A point at 45 degrees
  // counter-clockwise measures 315, so t is -45 / -90 = 0.5.
  return (static_cast<float>(angle) - g.start_angle) / span;
}

// The brush's colour at brush-space point q; none paints nothing there.
struct BrushColor {
  const ColrPalette& palette;
  const GradientTable* table;
  Point q;

  std::optional<PremulRgba> sampled(ColrExtend extend, float t) const {
    t = extend_gradient(extend, t);
    // An infinite t turns into NaN when repeated or reflected; such a pixel is left unpainted, as
    // NaN has no table index.
    if (std::isnan(t)) return std::nullopt;
    const long j = std::lround(t * (kGradientSamples - 1));
    return (*table)[static_cast<size_t>(std::clamp<long>(j, 0, kGradientSamples - 1))];
  }
  std::optional<PremulRgba> operator()(const ColrSolid& s) const {
    return palette.color(s.palette_index, s.alpha);
  }
  std::optional<PremulRgba> operator()(const ColrLinear& g) const {
    const float vx = g.p1.x - g.p0.x, vy = g.p1.y - g.p0.y;
    // Projects q onto the line from p0 to p1, with 0 at p0 and 1 at p1. The floor on the divisor
    // gives t = 0 when both points coincide.
    const float t =
        ((q.x - g.p0.x) * vx + (q.y - g.p0.y) * vy) / std::max(vx * vx + vy * vy, 1e-12f);
    return sampled(g.extend, t);
  }
  std::optional<PremulRgba> operator()(const ColrRadial& g) const {
    const std::optional<float> t = radial_t(g, q);
    if (!t) return std::nullopt;
    return sampled(g.extend, *t);
  }
  std::optional<PremulRgba> operator()(const ColrSweep& g) const {
    return sampled(g.extend, sweep_t(g, q));
  }
};

// A null result means the brush has no stops by nature, unlike an empty list, which makes
// fill_through paint nothing. The pointer reaches into the brush and is valid only as long as that
// is.
const std::vector<ColrStop>* brush_stops(const ColrBrush& brush) {
  return std::visit(
      [](const auto& b) -> const std::vector<ColrStop>* {
        if constexpr (requires { b.stops; })
          return &b.stops;
        else
          return nullptr;
      },
      brush);
}

uint64_t area(const ColrClip& clip) {
  return clip.empty() ? 0 : uint64_t(clip.x1 - clip.x0) * uint64_t(clip.y1 - clip.y0);
}

uint8_t to_byte(float c) {
  const float v = std::max(c, 0.0f) * 255.0f + 0.5f;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

// The right-hand transform is applied first, then this one. Members are listed by column: xx, yx,
// xy, yy, dx, dy.
ColrTransform ColrTransform::operator*(const ColrTransform& t) const {
  return {xx * t.xx + xy * t.yx, yx * t.xx + yy * t.yx,      xx * t.xy + xy * t.yy,
          yx * t.xy + yy * t.yy, xx * t.dx + xy * t.dy + dx, yx * t.dx + yy * t.dy + dy};
}

Point ColrTransform::apply(Point p) const {
  return {xx * p.x + xy * p.y + dx, yx * p.x + yy * p.y + dy};
}

std::optional<ColrTransform> ColrTransform::inverse() const {
  const double det = static_cast<double>(xx) * yy - static_cast<double>(xy) * yx;
  // A nearly singular transform has no usable inverse; the negated test refuses NaN as well.
  // Doubles are used because the scale from font units to pixels makes for small determinants.
  if (!(std::fabs(det) >= 1e-12)) return std::nullopt;
  const double ixx = yy / det, ixy = -xy / det, iyx = -yx / det, iyy = xx / det;
  return ColrTransform{static_cast<float>(ixx),
                       static_cast<float>(iyx),
                       static_cast<float>(ixy),
                       static_cast<float>(iyy),
                       static_cast<float>(-(ixx * dx + ixy * dy)),
                       static_cast<float>(-(iyx * dx + iyy * dy))};
}

PremulRgba ColrPalette::color(uint16_t index, float alpha) const {
  const uint64_t at = uint64_t{first} + index;
  // An index beyond the records gives black at the paint's own alpha.
  if (at >= records.size() / 4) return {0, 0, 0, alpha};
  const uint8_t* bgra = records.data() + at * 4;
  // The paint's alpha scales the record's, and the colour is multiplied by the product: a red
  // record with alpha 128 painted at 0.5 gives a = r = 0.251.
  const float a = bgra[3] / 255.0f * alpha;
  return {bgra[2] / 255.0f * a, bgra[1] / 255.0f * a, bgra[0] / 255.0f * a, a};
}

float extend_gradient(ColrExtend extend, float t) {
  switch (extend) {
    case ColrExtend::Pad:
      return std::clamp(t, 0.0f, 1.0f);
    case ColrExtend::Repeat:
      // Repeat takes -0.25 to 0.75.
      return t - std::floor(t);
    case ColrExtend::Reflect: {
      // Reflect has a period of 2. 1.25 folds back to 0.75, while -0.25 first becomes 1.75 and
      // then 0.25.
      float u = std::fmod(t, 2.0f);
      if (u < 0) u += 2.0f;
      return u > 1.0f ? 2.0f - u : u;
    }
  }
  return t;
}

ColrCanvas::ColrCanvas(uint32_t width, uint32_t height, ColrTransform base, ColrPalette palette,
                       ColrOutlines outlines)
    : width_(width), height_(height), palette_(std::move(palette)), outlines_(std::move(outlines)) {
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  // Each stack gets a bottom entry for the whole canvas. The transform and clip pops leave theirs
  // in place, so back() is valid on those stacks at any time.
  transforms_.push_back(base);
  clips_.push_back({0, 0, w, h, std::vector<float>(size_t{width} * height, 1.0f), true});
  layers_.push_back({std::vector<PremulRgba>(size_t{width} * height),
                     static_cast<uint8_t>(CompositeMode::SourceOver)});
}

void ColrCanvas::push_transform(const ColrTransform& t) {
  // The new transform is multiplied on the right: it acts on coordinates first, and the enclosing
  // ones follow.
  transforms_.push_back(transforms_.back() * t);
}

void ColrCanvas::pop_transform() {
  if (transforms_.size() > 1) transforms_.pop_back();
}

ColrClip ColrCanvas::path_clip(std::span<const GlyphSegment> segments) {
  ColrClip clip = clip_from_path(segments, clips_.back());
  // Building a clip counts as work even if nothing is painted through it.
  pixel_work_ += area(clip);
  return clip;
}

ColrClip ColrCanvas::glyph_clip(uint32_t glyph) {
  const ColrTransform& t = transforms_.back();
  GlyphOutlineSink sink;
  // The outline is delivered already transformed to canvas pixels, so the clip needs no further
  // mapping.
  sink.column_x = {t.xx, t.yx};
  sink.column_y = {t.xy, t.yy};
  sink.translation = {t.dx, t.dy};
  // Segments of an outline that failed part way are dropped. The clip is then empty and the glyph
  // paints nothing.
  if (!outlines_ || !outlines_(glyph, sink)) sink.segments.clear();
  return path_clip(sink.segments);
}

void ColrCanvas::push_glyph_clip(uint32_t glyph) {
  // An empty clip is pushed too, so that the caller's pop always meets its own entry.
  clips_.push_back(glyph_clip(glyph));
}

void ColrCanvas::push_box_clip(float x0, float y0, float x1, float y1) {
  const ColrTransform& t = transforms_.back();
  // All four corners are mapped, as a rotated or skewed box is no longer aligned with the pixels
  // and has to be rasterised as a polygon.
  std::vector<Point> corners = {t.apply({x0, y0}), t.apply({x1, y0}), t.apply({x1, y1}),
                                t.apply({x0, y1})};
  const ColrClip& current = clips_.back();
  // Corners that are not finite make an empty clip before any cutting.
  const bool finite = std::all_of(corners.begin(), corners.end(),
                                  [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  std::vector<Point> poly =
      finite ? clip_polygon(std::move(corners), current) : std::vector<Point>{};
  std::vector<GlyphSegment> segments;
  for (size_t i = 0; i < poly.size(); ++i) {
    const GlyphSegmentKind kind = i == 0 ? GlyphSegmentKind::Move : GlyphSegmentKind::Line;
    segments.push_back({kind, {poly[i].x, poly[i].y}});
  }
  if (!segments.empty()) segments.push_back({GlyphSegmentKind::Close, {}});
  clips_.push_back(path_clip(segments));
}

void ColrCanvas::pop_clip() {
  if (clips_.size() > 1) clips_.pop_back();
}

void ColrCanvas::fill(const ColrBrush& brush) {
  fill_through(clips_.back(), transforms_.back(), brush);
}

void ColrCanvas::fill_glyph(uint32_t glyph, const std::optional<ColrTransform>& brush_transform,
                            const ColrBrush& brush) {
  // The outline follows the current transform only; brush_transform moves the colours inside it.
  // The clip is used for this fill and never put on the stack.
  const ColrClip clip = glyph_clip(glyph);
  const ColrTransform brush_to_canvas =
      brush_transform ? transforms_.back() * *brush_transform : transforms_.back();
  fill_through(clip, brush_to_canvas, brush);
}

void ColrCanvas::fill_through(const ColrClip& clip, const ColrTransform& brush_to_canvas,
                              const ColrBrush& brush) {
  const std::optional<ColrTransform> to_brush = brush_to_canvas.inverse();
  // A transform that flattens the brush space cannot be undone per pixel, so such a fill paints
  // nothing and costs nothing.
  if (!to_brush || clip.empty()) return;
  pixel_work_ += area(clip);
  const std::vector<ColrStop>* stops = brush_stops(brush);
  if (stops != nullptr && stops->empty()) return;
  const GradientTable table = stops ? gradient_table(*stops, palette_) : GradientTable{};
  std::vector<PremulRgba>& target = layers_.back().pixels;
  for (int32_t y = clip.y0; y < clip.y1; ++y) {
    for (int32_t x = clip.x0; x < clip.x1; ++x) {
      const float m = clip.at(x, y);
      if (!(m > 0)) continue;
      // Sampled at the pixel's centre, hence the half.
      const Point q = to_brush->apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      const std::optional<PremulRgba> c = std::visit(BrushColor{palette_, &table, q}, brush);
      if (!c) continue;
      PremulRgba& d = target[static_cast<size_t>(y) * width_ + static_cast<size_t>(x)];
      // Premultiplied source-over with the coverage scaling the source: at coverage 0.5 an opaque
      // brush keeps half of what was there.
      const float keep = 1 - m * c->a;
      d = {d.r * keep + m * c->r, d.g * keep + m * c->g, d.b * keep + m * c->b,
           d.a * keep + m * c->a};
    }
  }
}

void ColrCanvas::push_layer(uint8_t mode) {
  // A layer spans the whole canvas whatever the clip, and is charged in full both here and when
  // popped: at 1024 by 1024, each of the two takes a sixty-fourth of kColrMaxPixelWork.
  pixel_work_ += uint64_t{width_} * height_;
  layers_.push_back({std::vector<PremulRgba>(size_t{width_} * height_), mode});
}

void ColrCanvas::pop_layer() {
  if (layers_.size() > 1) pixel_work_ += uint64_t{width_} * height_;
  pop_color_layer(layers_);
}

// The argument is ignored; the mode stored by push_layer is the one that travels with the layer.
void ColrCanvas::pop_layer_with_mode(uint8_t) {
  pop_layer();
}

RgbaImage ColrCanvas::image() const {
  RgbaImage out;
  out.width = width_;
  out.height = height_;
  out.premultiplied = true;
  out.pixels.reserve(size_t{width_} * height_ * 4);
  // Reads the top layer, so pushed layers have to be popped before the image is taken.
  for (const PremulRgba& p : layers_.back().pixels) {
    out.pixels.push_back(to_byte(p.r));
    out.pixels.push_back(to_byte(p.g));
    out.pixels.push_back(to_byte(p.b));
    out.pixels.push_back(to_byte(p.a));
  }
  return out;
}

}  // namespace tarn
