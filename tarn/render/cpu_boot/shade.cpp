/*
 * Computes the colour and coverage one vector or image record gives a single pixel centre.
 * shade_vector picks a function by record kind; each reads its parameters through a view over the
 * Instance and scales a premultiplied colour by coverage, which for the box-like kinds comes from
 * sd_rounded's signed distance, negative inside. Clip coverage is a separate factor, worked out
 * from a ClipRecord alone. ShadowRow holds the part of shadow_coverage that depends only on y, so
 * its constructor must run the same arithmetic as that function. The only shared state is the sRGB
 * table, built once on first use.
 */
#include "tarn/render/cpu_boot/shade.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/float_math.h"
#include "base/int_math.h"
#include "tarn-core/instance_views.h"
#include "tarn/render/cpu_boot/vec4_ops.h"

namespace tarn {
namespace {

// How far a corner with a negative radius reaches along each side, per unit of radius: a radius of
// -10 starts to bend about 15.3 pixels before the corner.
constexpr float kContinuousReach = 1.52866483f;
constexpr float kShadeInside = 0.99863125f;

float length(Point p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}
float signf(float v) {
  return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

Point centre_of(const Instance& r) {
  return {r.rect.x + r.rect.z / 2.0f, r.rect.y + r.rect.w / 2.0f};
}
Point half_of(const Instance& r) {
  return {r.rect.z / 2.0f, r.rect.w / 2.0f};
}
Point minus(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
std::array<float, 4> radii_of(const Instance& r) {
  return {r.radii.x, r.radii.y, r.radii.z, r.radii.w};
}

// The corner radius of the quadrant p lies in (y down).
float quadrant_radius(Point p, const std::array<float, 4>& radii) {
  // Radii run clockwise from the top left. A point on an axis counts as left or upper, so a centre
  // point reads radii[0].
  if (p.x > 0.0f) return p.y <= 0.0f ? radii[1] : radii[2];
  return p.y > 0.0f ? radii[3] : radii[0];
}

// Turns a distance d inside a clip edge into coverage. The sign of f picks the curve: zero is a
// one-pixel edge centred on d = 0, negative is linear, positive is smoothstep. With d = 2, f = -8
// gives 0.25 and f = 8 gives 0.0625 * 2.5 = 0.156.
float ramp(float d, float f) {
  if (f == 0.0f) return base::clamp01(d + 0.5f);
  const float x = base::clamp01(d / std::fabs(f));
  return f < 0.0f ? x : x * x * (3.0f - 2.0f * x);
}

// Like ramp, but follows the clip's four stops, joined by straight lines from an implied (0, 0).
// The stop positions must ascend, because the first one at or past x ends the search. Past the
// last stop the coverage is 1, whatever that stop's alpha.
float ramp_stops(float d, float f, const ClipRecord& clip) {
  if (f == 0.0f) return base::clamp01(d + 0.5f);
  const float w = std::fabs(f);
  if (d >= w) return 1.0f;
  if (d <= 0.0f) return 0.0f;
  const float x = d / w;
  float previous_t = 0.0f;
  float previous_a = 0.0f;
  for (size_t i = 0; i < 4; ++i) {
    if (x <= clip.stop_t[i]) {
      const float span = clip.stop_t[i] - previous_t;
      // Stops that nearly coincide form a step; interpolating would divide by almost zero.
      if (span <= 1e-6f) return clip.stop_a[i];
      return mix(previous_a, clip.stop_a[i], (x - previous_t) / span);
    }
    previous_t = clip.stop_t[i];
    previous_a = clip.stop_a[i];
  }
  return 1.0f;
}

// Coverage falls from 1 at d = -soft to 0 at d = soft and is one half on the outline. Callers keep
// soft at 0.5 or more, which is a one-pixel edge and avoids dividing by zero.
float cov(float d, float soft) {
  return base::clamp01(0.5f - d / (2.0f * soft));
}

Vec4 border_over(const Vec4& fill, const Vec4& edge, float d, float inner_d, float soft, float bw,
                 float opacity, bool shrink) {
  const float ring = std::max(cov(d, soft) - cov(inner_d, soft), 0.0f);
  // The edge's alpha with the record's opacity divided out. An edge of alpha 0.5 at opacity 0.5
  // gives hide = 1, so the fill does not show through the ring although the result is translucent.
  const float hide = base::clamp01(edge.w / std::clamp(opacity, 1e-6f, 1.0f));
  // Under an opaque ring the fill is pulled in by half the border width, so its own soft outline
  // ends beneath the ring and does not tint the outer edge.
  const float under = cov(d + (shrink && hide > 0.999f ? bw / 2.0f : 0.0f), soft);
  return add(scale(edge, ring), scale(fill, under * (1.0f - hide * ring)));
}

bool any_radius(const Instance& r) {
  return r.radii.x != 0.0f || r.radii.y != 0.0f || r.radii.z != 0.0f || r.radii.w != 0.0f;
}

float box_cov(Point p, Point half, const std::array<float, 4>& radii) {
  // With a square corner the coverage is the exact overlap of the pixel's square with the box.
  // This matters for thin boxes: at the centre of one 0.4 pixels wide the overlap is 0.4, where
  // the distance formula would give 0.5 + 0.2 = 0.7.
  if (quadrant_radius(p, radii) == 0.0f) {
    const float x = base::clamp01(std::min(half.x, p.x + 0.5f) - std::max(-half.x, p.x - 0.5f));
    const float y = base::clamp01(std::min(half.y, p.y + 0.5f) - std::max(-half.y, p.y - 0.5f));
    return x * y;
  }
  return base::clamp01(0.5f - sd_rounded(p, half, radii));
}

Vec4 shade_rounded_rect(const BoxView& box, Point p) {
  const Instance& r = box.r;
  const Point c = centre_of(r);
  const Point half = half_of(r);
  const float d = sd_rounded(minus(p, c), half, radii_of(r));
  const float soft = std::max(box.softness(), 0.5f);
  const float bw = box.border_width();
  if (bw <= 0.0f) return scale(r.fill, cov(d, soft));
  const bool sides = box.has_side_widths();
  float inner_d = d + bw;
  // A uniform border's inner outline is the outer distance shifted by bw. Differing side widths
  // need a second shape with its own centre and radii.
  if (sides) {
    const InnerShape inner = border_inner_shape(box, c, half);
    inner_d = sd_rounded(minus(p, inner.centre), inner.half, inner.radii);
  }
  return border_over(r.fill, r.border, d, inner_d, soft, bw, box.opacity(),
                     !sides && any_radius(r));
}

Vec4 shade_shadow(const ShadowView& shadow, Point p) {
  const Instance& r = shadow.r;
  const Point c = centre_of(r);
  const Point half = half_of(r);
  // The blur divides by sigma, so a zero sigma becomes a very narrow one.
  const float sigma = std::max(shadow.sigma(), 0.01f);
  const float corner = std::min({std::fabs(shadow.corner_radius()), half.x, half.y});
  Vec4 colour = scale(r.fill, shadow_coverage(minus(p, c), half, sigma, corner));
  if (shadow.has_hole()) {
    const Vec4 h = shadow.hole();
    const Point hole{r.rect.x + h.x + h.z / 2.0f, r.rect.y + h.y + h.w / 2.0f};
    const float rr = shadow.hole_radius();
    // The sign is flipped compared with ordinary coverage: the factor is 0 inside the hole and 1
    // outside, with a one-pixel edge. The hole's rectangle is relative to the record's origin.
    colour = scale(colour, base::clamp01(0.5f + sd_rounded(minus(p, hole), {h.z / 2.0f, h.w / 2.0f},
                                                           {rr, rr, rr, rr})));
  }
  return colour;
}

Vec4 shade_inset_shadow(const InsetShadowView& inset, Point p) {
  const Instance& r = inset.r;
  const Point c = centre_of(r);
  const Point half = half_of(r);
  const float spread = inset.spread();
  // The unshadowed opening is the box shrunk by spread on each side and moved by the offset. The
  // shadow is whatever part of the box this opening leaves uncovered.
  const Point ih{std::max(half.x - spread, 0.0f), std::max(half.y - spread, 0.0f)};
  const Point q{p.x - c.x - inset.offset().x, p.y - c.y - inset.offset().y};
  float lit = 0.0f;
  if (inset.hard_edge()) {
    std::array<float, 4> radii = radii_of(r);
    // Only the magnitude shrinks; the sign must survive because sd_rounded uses it to choose the
    // corner curve.
    for (float& v : radii)
      v = signf(v) * std::max(std::fabs(v) - spread, 0.0f);
    lit = box_cov(q, ih, radii);
  } else {
    // One corner radius, as a kind 1 shadow carries it.
    const float corner = std::max(std::min({std::fabs(r.radii.x) - spread, ih.x, ih.y}), 0.0f);
    lit = shadow_coverage(q, ih, inset.sigma(), corner);
  }
  return scale(r.fill, box_cov(minus(p, c), half, radii_of(r)) * (1.0f - base::clamp01(lit)));
}

Vec4 shade_vertical_gradient(const VerticalGradientView& gradient, Point p) {
  const Instance& r = gradient.r;
  const Point c = centre_of(r);
  const float d = sd_rounded(minus(p, c), half_of(r), radii_of(r));
  const float soft = std::max(gradient.softness(), 0.5f);
  const float t = base::clamp01((p.y - r.rect.y) / std::max(r.rect.w, 1.0f));
  const float bw = gradient.border_width();
  // The second colour serves either the ring or the fill. With a gradient ring the fill stays
  // flat; otherwise the fill carries the gradient and no border is drawn.
  if (gradient.gradient_ring())
    return border_over(r.fill, mix(r.border, gradient.bottom_color(), t), d, d + bw, soft, bw,
                       gradient.opacity(), any_radius(r));
  return scale(mix(r.fill, gradient.bottom_color(), t), cov(d, soft));
}

Vec4 shade_stroke(const StrokeView& stroke, Point p) {
  const Point a = stroke.a();
  const Point b = stroke.b();
  const float hw = stroke.half_width();
  const bool round = stroke.round_caps();
  // A stroke thinner than a pixel is drawn one pixel wide and dimmed by its true width at the end.
  // A half width of 0.1 uses w = 0.5 and a factor of 0.2, so hairlines fade evenly instead of
  // breaking up.
  const float w = std::max(hw, 0.5f);
  const Point ab = minus(b, a);
  const float len = length(ab);
  const Point pa = minus(p, a);
  float d = 0.0f;
  // A stroke of no length has no direction to divide out: round caps leave a dot and flat caps
  // leave nothing.
  if (len < 1e-4f) {
    if (!round) return Vec4{};
    d = length(pa) - w;
  } else {
    const Point dir{ab.x / len, ab.y / len};
    const float along = pa.x * dir.x + pa.y * dir.y;
    const float across = std::fabs(dir.x * pa.y - dir.y * pa.x);
    if (round) {
      const float t = std::clamp(along, 0.0f, len);
      d = length({pa.x - dir.x * t, pa.y - dir.y * t}) - w;
    } else {
      // Flat caps use the distance to a box len long and 2w wide, measured from the stroke's
      // midpoint. Round caps above use the distance to the nearest point of the segment.
      const Point q{std::fabs(along - len / 2.0f) - len / 2.0f, across - w};
      d = std::min(std::max(q.x, q.y), 0.0f) + length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)});
    }
  }
  return scale(stroke.r.fill, base::clamp01(0.5f - d) * std::min(2.0f * hw, 1.0f));
}

float cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}

// One edge a→b of a triangle whose third vertex is `third`.
float triangle_edge(Point a, Point b, Point third, Point p, bool smooth) {
  if (smooth) {
    const Point e = minus(b, a);
    Point n{-e.y, e.x};
    // The normal must point towards the third vertex, so that d is positive inside whichever way
    // the triangle winds.
    if (cross(e, minus(third, a)) < 0.0f) n = {e.y, -e.x};
    const float nl = std::max(length(n), 1e-6f);
    const float d = ((p.x - a.x) * n.x + (p.y - a.y) * n.y) / nl;
    const float t =
        ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / std::max(e.x * e.x + e.y * e.y, 1e-6f);
    // The soft ramp applies only alongside the edge itself. Beyond its ends the line is a hard
    // cut, so the ramp does not spill past the corners.
    if (t >= 0.0f && t <= 1.0f) return base::clamp01(d + 0.5f);
    return d >= 0.0f ? 1.0f : 0.0f;
  }
  Point lo = a;
  Point hi = b;
  // Ordering the ends makes two triangles that share an edge evaluate the same expression,
  // whatever order they list the vertices in.
  if (hi.x < lo.x || (hi.x == lo.x && hi.y < lo.y)) std::swap(lo, hi);
  const float side = cross(minus(hi, lo), minus(third, lo));
  const float v = cross(minus(hi, lo), minus(p, lo));
  // A point exactly on the line goes to one side only. For the edge (0,0) to (4,0), a third vertex
  // at (0,4) gives side = 16 and accepts v = 0, while one at (0,-4) gives side = -16 and rejects
  // it. Neighbours thus neither overlap nor leave a gap.
  return (side > 0.0f ? v >= 0.0f : v < 0.0f) ? 1.0f : 0.0f;
}

Vec4 shade_triangle(const TriangleView& triangle, Point p) {
  const Point a = triangle.a();
  const Point b = triangle.b();
  const Point c = triangle.c();
  const uint32_t bits = triangle.smooth_edges();
  const float coverage = triangle_edge(a, b, c, p, (bits & 1u) != 0) *
                         triangle_edge(b, c, a, p, (bits & 2u) != 0) *
                         triangle_edge(c, a, b, p, (bits & 4u) != 0);
  return scale(triangle.r.fill, coverage);
}

// s is the distance travelled along the centre line and total is its full length, both in pixels.
struct RingPosition {
  float s = 0;
  float total = 0;
};

// Where p (rect-local) lies along the ring's centre line, clockwise from
// where the top edge leaves the top-left corner.
RingPosition ring_arc(Point p, Point size, const std::array<float, 4>& radii, float bw) {
  const float h = bw / 2.0f;
  std::array<float, 4> rc{};
  std::array<float, 4> e{};
  std::array<float, 4> arc{};
  for (size_t i = 0; i < 4; ++i) {
    // rc is the corner radius on the centre line, half a border in from the outline, and e is the
    // distance from a box side to the corner's centre. Corners tighter than half the border become
    // sharp on the centre line, with rc = 0.
    rc[i] = std::max(std::min(std::fabs(radii[i]), std::min(size.x, size.y) / 2.0f) - h, 0.0f);
    e[i] = rc[i] + h;
    arc[i] = rc[i] * 1.5707964f;
  }
  // Running lengths at which each arc and straight side begins. For 100 by 50 with radius 10 and
  // border 2, rc is 9 and each arc 14.14, so s_tr = 80, s_right = 94.14, s_br = 124.14 and total =
  // 276.55.
  const float s_tr = std::max(size.x - bw - rc[0] - rc[1], 0.0f);
  const float s_right = s_tr + arc[1];
  const float s_br = s_right + std::max(size.y - bw - rc[1] - rc[2], 0.0f);
  const float s_bottom = s_br + arc[2];
  const float s_bl = s_bottom + std::max(size.x - bw - rc[2] - rc[3], 0.0f);
  const float s_left = s_bl + arc[3];
  const float s_tl = s_left + std::max(size.y - bw - rc[3] - rc[0], 0.0f);
  const float total = s_tl + arc[0];
  // Position if p projects onto each straight side. These can run below 0 or past total, which is
  // harmless because dash_cov repeats with a period that divides total.
  const float top = p.x - e[0];
  const float right = s_right + p.y - e[1];
  const float bottom = s_bottom + size.x - e[2] - p.x;
  const float left = s_left + size.y - e[3] - p.y;
  float s = 0.0f;
  if (p.x > size.x / 2.0f) {
    if (p.y > size.y / 2.0f) {
      const Point v{p.x - (size.x - e[2]), p.y - (size.y - e[2])};
      // In a corner the angle is measured clockwise from where the arc starts. Outside the arc's
      // quadrant the nearer of the two sides decides.
      s = v.x > 0.0f && v.y > 0.0f ? s_br + std::atan2(v.y, v.x) * rc[2]
                                   : (size.x - p.x < size.y - p.y ? right : bottom);
    } else {
      const Point v{p.x - (size.x - e[1]), p.y - e[1]};
      s = v.x > 0.0f && v.y < 0.0f ? s_tr + std::atan2(v.x, -v.y) * rc[1]
                                   : (size.x - p.x < p.y ? right : top);
    }
  } else if (p.y > size.y / 2.0f) {
    const Point v{p.x - e[3], p.y - (size.y - e[3])};
    s = v.x < 0.0f && v.y > 0.0f ? s_bl + std::atan2(-v.x, v.y) * rc[3]
                                 : (p.x < size.y - p.y ? left : bottom);
  } else {
    const Point v{p.x - e[0], p.y - e[0]};
    s = v.x < 0.0f && v.y < 0.0f ? s_tl + std::atan2(-v.y, -v.x) * rc[0] : (p.x < p.y ? left : top);
  }
  return {s, total};
}

// Stretches or squeezes the dashes so that a whole number, at least one, fits the ring and the
// pattern closes without a seam. With total = 276.55, dash 6 and gap 4, 28 periods fit and k =
// 0.988. The sum of dash and gap must be above zero.
float dash_cov(float s, float total, float dash, float gap, float phase) {
  const float nominal = dash + gap;
  const float k =
      std::max(total, 0.001f) / (std::max(std::floor(total / nominal + 0.5f), 1.0f) * nominal);
  const float period = nominal * k;
  const float a = s + phase * k - dash * k / 2.0f;
  // Signed distance to the centre of the nearest dash. With a phase of zero a dash begins at s =
  // 0, where coverage is one half.
  const float m = a - period * std::floor(a / period + 0.5f);
  return base::clamp01(dash * k / 2.0f - std::fabs(m) + 0.5f);
}

Vec4 shade_dashed_border(const DashedBorderView& dashed, Point p) {
  const Instance& r = dashed.r;
  const float d = sd_rounded(minus(p, centre_of(r)), half_of(r), radii_of(r));
  const float soft = std::max(dashed.softness(), 0.5f);
  const float bw = dashed.border_width();
  const float ring = cov(d, soft) - cov(d + bw, soft);
  const float t = base::clamp01((p.y - r.rect.y) / std::max(r.rect.w, 1.0f));
  const RingPosition at =
      ring_arc({p.x - r.rect.x, p.y - r.rect.y}, {r.rect.z, r.rect.w}, radii_of(r), bw);
  const float dash = dash_cov(at.s, at.total, dashed.dash(), dashed.gap(), dashed.phase());
  return scale(mix(r.fill, r.border, t), ring * dash);
}

float erf_approx(float v) {
  const float a = std::fabs(v);
  const float s = signf(v);
  // The cut to exactly ±1 is relied on by ShadowRow's plateau limit, so the two values of 5.5 must
  // change together.
  if (a >= 5.5f) return s;
  const float r = 1.0f + (0.278393f + (0.230389f + 0.078108f * a * a) * a) * a;
  const float r2 = r * r;
  return s * (1.0f - 1.0f / (r2 * r2));
}

float phi(float v, float sigma) {
  return 0.5f + 0.5f * erf_approx(v * 0.70710677f / sigma);
}

}  // namespace

// Signed distance from p, relative to the box's centre, to the outline: negative inside, positive
// outside. A positive radius gives a circular corner, zero a square one, and a negative one a
// smoother corner that starts to bend earlier.
float sd_rounded(Point p, Point half, const std::array<float, 4>& radii) {
  float r = quadrant_radius(p, radii);
  if (r < 0.0f) {
    const float e = kContinuousReach * std::min({-r, half.x, half.y});
    const Point q{half.x - std::fabs(p.x), half.y - std::fabs(p.y)};
    const Point v{e - q.x, e - q.y};
    if (v.x <= 0.0f || v.y <= 0.0f) return std::max(-q.x, -q.y);
    // u runs from -1 to 1 across the corner and is 0 on the diagonal. Only even powers follow, so
    // the corner is symmetric. The polynomial is about 1.001 at the ends, where the curve meets
    // the sides, and 1.146 on the diagonal, which pushes the corner further out than a circle of
    // radius e.
    const float u = std::atan2(v.y, v.x) * (4.0f / 3.14159265f) - 1.0f;
    const float u2 = u * u;
    return length(v) -
           e * (1.14602295f + u2 * (-0.37573161f + u2 * (0.30796609f - 0.07724354f * u2)));
  }
  r = std::min({r, half.x, half.y});
  const Point q{std::fabs(p.x) - half.x + r, std::fabs(p.y) - half.y + r};
  return std::min(std::max(q.x, q.y), 0.0f) + length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) -
         r;
}

float clip_coverage(const ClipRecord& clip, Point p) {
  // A clip rectangle stores left, top, right and bottom edges, unlike an instance's, which stores
  // origin and size. These are distances inwards from each edge, in that order.
  const std::array<float, 4> hard{p.x - clip.rect.x, p.y - clip.rect.y, clip.rect.z - p.x,
                                  clip.rect.w - p.y};
  float k = 1.0f;
  for (size_t i = 0; i < 4; ++i) {
    const float o = clip.offsets[i];
    const float f = clip.widths[i];
    const bool stops = (clip.stop_bits & (1u << i)) != 0;
    const auto soft = [&](float d) { return stops ? ramp_stops(d, f, clip) : ramp(d, f); };
    if (o >= 1.0f) {
      k *= base::clamp01(hard[i] + 0.5f);
    } else if (o > 0.0f) {
      // A fade with a fractional offset has already run part of its course at the edge. With o =
      // 0.25 and f = -8 the ramp there is 2 / 8 = 0.25, and the hard edge still cuts off
      // everything outside.
      k *= std::min(base::clamp01(hard[i] + 0.5f), soft(hard[i] + o * std::fabs(f)));
    } else {
      k *= soft(hard[i]);
    }
  }
  if (clip.rounded) {
    const Point centre{(clip.rect.x + clip.rect.z) / 2.0f, (clip.rect.y + clip.rect.w) / 2.0f};
    const Point half{(clip.rect.z - clip.rect.x) / 2.0f, (clip.rect.w - clip.rect.y) / 2.0f};
    k *= base::clamp01(0.5f - sd_rounded(minus(p, centre), half, clip.radii));
  }
  return k;
}

// How far inside each edge a point must be for that edge to have no effect. For a fractional
// offset the full width is more than needed, which errs on the side of caution. Rounded corners
// are not accounted for.
std::array<float, 4> clip_insets(const ClipRecord& clip) {
  std::array<float, 4> insets{};
  for (size_t i = 0; i < 4; ++i) {
    insets[i] = clip.offsets[i] >= 1.0f || clip.widths[i] == 0.0f
                    ? 0.5f
                    : std::max(std::fabs(clip.widths[i]), 0.5f);
  }
  return insets;
}

InnerShape border_inner_shape(const BoxView& box, Point c, Point half) {
  const auto [top, right, bottom, left] = box.side_widths();
  InnerShape inner;
  // Unequal sides move the centre as well as shrink the box: left 6 and right 2 shift it right by
  // 2 and take 4 off half.x.
  inner.centre = {c.x + (left - right) / 2.0f, c.y + (top - bottom) / 2.0f};
  inner.half = {std::max(half.x - (right + left) / 2.0f, 0.0f),
                std::max(half.y - (top + bottom) / 2.0f, 0.0f)};
  // Each corner's radius loses the wider of its two adjoining borders.
  const std::array<float, 4> cut{std::max(top, left), std::max(top, right), std::max(bottom, right),
                                 std::max(bottom, left)};
  const std::array<float, 4> radii = radii_of(box.r);
  for (size_t i = 0; i < 4; ++i)
    inner.radii[i] = signf(radii[i]) * std::max(std::fabs(radii[i]) - cut[i], 0.0f);
  return inner;
}

Vec4 shade_gradient_segment(const Instance& r, Point p, bool edge) {
  const GradientStopView stop{r};
  const Point c = centre_of(r);
  float t = 0.0f;
  if (stop.radial()) {
    const Point at = stop.centre();
    const Point radius = stop.radius();
    t = length({(p.x - r.rect.x - at.x) / radius.x, (p.y - r.rect.y - at.y) / radius.y});
  } else {
    const Point direction = stop.direction();
    t = 0.5f + (p.x - c.x) * direction.x + (p.y - c.y) * direction.y;
  }
  float t0 = stop.t0();
  float t1 = stop.t1();
  // An end of 1.5 or more carries a flag added as 2: t0 = 2.25 means 0.25, with nothing drawn
  // below it. An unflagged end extends its colour outwards instead.
  const bool open_lower = t0 >= 1.5f;
  const bool open_upper = t1 >= 1.5f;
  if (open_lower) t0 -= 2.0f;
  if (open_upper) t1 -= 2.0f;
  // The lower end is included and the upper excluded, so segments that meet at a flagged t do not
  // both paint that point.
  if ((open_lower && t < t0) || (open_upper && t >= t1)) return Vec4{};
  // Two stops at the same place make a hard colour change rather than a division by zero.
  const float u = t1 <= t0 + 1e-6f ? (t >= t0 ? 1.0f : 0.0f) : base::clamp01((t - t0) / (t1 - t0));
  Vec4 colour = mix(r.fill, r.border, u);
  if (edge) {
    const float d = sd_rounded(minus(p, c), half_of(r), radii_of(r));
    colour = scale(colour, cov(d, std::max(stop.softness(), 0.5f)));
  }
  return colour;
}

Vec4 shade_vector(const Instance& r, InstanceKind kind, Point p) {
  switch (kind) {
    case InstanceKind::Box:
      return shade_rounded_rect(BoxView{r}, p);
    case InstanceKind::Shadow:
      return shade_shadow(ShadowView{r}, p);
    case InstanceKind::InsetShadow:
      return shade_inset_shadow(InsetShadowView{r}, p);
    case InstanceKind::VerticalGradient:
      return shade_vertical_gradient(VerticalGradientView{r}, p);
    case InstanceKind::Stroke:
      return shade_stroke(StrokeView{r}, p);
    case InstanceKind::Triangle:
      return shade_triangle(TriangleView{r}, p);
    case InstanceKind::DashedBorder:
      return shade_dashed_border(DashedBorderView{r}, p);
    case InstanceKind::GradientStop:
      return shade_gradient_segment(r, p, true);
    // These kinds yield transparent here. Listing them instead of using a default lets the
    // compiler warn when a new kind is not handled.
    case InstanceKind::Glyph:
    case InstanceKind::Image:
    case InstanceKind::Layer:
    case InstanceKind::ScopeEnd:
    case InstanceKind::Effect:
    case InstanceKind::BackdropBlur:
      break;
  }
  return Vec4{};
}

// Coverage of a rounded box blurred by a Gaussian. Across x the blur is solved in closed form with
// phi; along y it is summed over four samples within 3 sigma, limited to the rows the box
// occupies. Far above or below the box that range is empty and the sum is 0.
float shadow_coverage(Point p, Point half, float sigma, float corner) {
  if (std::fabs(p.x) <= half.x - 6.0f * sigma && std::fabs(p.y) <= half.y - corner - 6.0f * sigma)
    return kShadeInside;
  const float lo = p.y - half.y;
  const float hi = p.y + half.y;
  const float start = std::clamp(-3.0f * sigma, lo, hi);
  const float end = std::clamp(3.0f * sigma, lo, hi);
  const float step = (end - start) / 4.0f;
  float sum = 0.0f;
  float y = start + step / 2.0f;
  for (int i = 0; i < 4; ++i, y += step) {
    const float yp = p.y - y;
    const float delta = std::min(half.y - corner - std::fabs(yp), 0.0f);
    // Half the box's width at the sampled row, narrower where the row passes through the corners.
    const float curved =
        half.x - corner + std::sqrt(std::max(corner * corner - delta * delta, 0.0f));
    const float value = phi(p.x + curved, sigma) - phi(p.x - curved, sigma);
    const float gaussian = std::exp(-(y * y) / (2.0f * sigma * sigma)) / (2.5066283f * sigma);
    sum += value * gaussian * step;
  }
  return sum;
}

// Prepares the sums of shadow_coverage for one row, leaving only the x-dependent phi terms to
// at().
ShadowRow::ShadowRow(const Instance& r, float y) {
  const ShadowView shadow{r};
  half_ = half_of(r);
  sigma_ = std::max(shadow.sigma(), 0.01f);
  const float corner = std::min({std::fabs(shadow.corner_radius()), half_.x, half_.y});
  const float py = y - centre_of(r).y;
  inside_row_ = std::fabs(py) <= half_.y - corner - 6.0f * sigma_;
  const float start = std::clamp(-3.0f * sigma_, py - half_.y, py + half_.y);
  const float end = std::clamp(3.0f * sigma_, py - half_.y, py + half_.y);
  step_ = (end - start) / 4.0f;
  float sample = start + step_ / 2.0f;
  float narrowest = INFINITY;
  for (size_t i = 0; i < 4; ++i, sample += step_) {
    const float delta = std::min(half_.y - corner - std::fabs(py - sample), 0.0f);
    curved_[i] = half_.x - corner + std::sqrt(std::max(corner * corner - delta * delta, 0.0f));
    gaussian_[i] = std::exp(-(sample * sample) / (2.0f * sigma_ * sigma_)) / (2.5066283f * sigma_);
    plateau_ += 1.0f * gaussian_[i] * step_;
    narrowest = std::min(narrowest, curved_[i]);
  }
  // Beyond 5.5 the error function is exactly ±1, so between these limits
  // every term is its weight.
  const float k = narrowest - 5.5f * sigma_ / 0.70710677f;
  // The small margin guards against rounding near the limit. With sigma 2 and a narrowest half
  // width of 50, the plateau reaches 50 - 15.56 = 34.44. For a small box the limit is negative and
  // at() takes the full sum everywhere.
  plateau_limit_ = k - 1e-6f * std::fabs(k) - 0.001f;
  // The values in at()'s sum that vary with y, so rows of one shadow with equal keys have equal
  // coverage at every dx.
  key_ = {curved_[0],   curved_[1],   curved_[2],   curved_[3], gaussian_[0],
          gaussian_[1], gaussian_[2], gaussian_[3], step_};
}

// The same test that makes shadow_coverage return kShadeInside. at() does not apply it, so a
// caller wanting identical results must ask here first.
bool ShadowRow::inside(float dx) const {
  return inside_row_ && std::fabs(dx) <= half_.x - 6.0f * sigma_;
}

float ShadowRow::at(float dx) const {
  if (std::fabs(dx) <= plateau_limit_) return plateau_;
  float sum = 0.0f;
  for (size_t i = 0; i < 4; ++i) {
    const float value = phi(dx + curved_[i], sigma_) - phi(dx - curved_[i], sigma_);
    sum += value * gaussian_[i] * step_;
  }
  return sum;
}

const std::array<float, 512>& srgb_table() {
  static const std::array<float, 512> table = [] {
    std::array<float, 512> t{};
    for (int i = 0; i < 256; ++i) {
      const float c = static_cast<float>(i) / 255.0f;
      t[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
      const float v = t[i];
      // The second half takes each byte to linear and back, so it matches what encode in
      // fetch_image_texel yields at full alpha.
      t[256 + i] = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 0.41666666f) - 0.055f;
    }
    return t;
  }();
  return table;
}

Vec4 fetch_image_texel(const ImageStore& store, int64_t x, int64_t y, bool premultiplied) {
  if (x < 0 || y < 0 || x >= store.stride || y >= store.rows) return Vec4{};
  const uint64_t at = (static_cast<uint64_t>(y) * store.stride + static_cast<uint64_t>(x)) * 4;
  if (at + 4 > store.pixels.size()) return Vec4{};
  const uint8_t* px = store.pixels.data() + at;
  // Leaving early here also keeps the division by alpha below from meeting zero.
  if (px[3] == 0) return Vec4{};
  const auto& t = srgb_table();
  const float alpha = static_cast<float>(px[3]) / 255.0f;
  if (!premultiplied)
    return Vec4{t[256 + px[0]] * alpha, t[256 + px[1]] * alpha, t[256 + px[2]] * alpha, alpha};
  if (px[3] == 255) return Vec4{t[256 + px[0]], t[256 + px[1]], t[256 + px[2]], 1.0f};
  // Premultiplied bytes were multiplied in linear light, so alpha is divided out there, and the
  // colour is then encoded and multiplied again. Byte 188 at alpha 128 is 0.503 linear, about 1
  // after the division, and comes out near 0.502.
  const auto encode = [&](uint8_t byte) {
    const float v = t[byte] / alpha;
    return (v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 0.41666666f) - 0.055f) * alpha;
  };
  return Vec4{encode(px[0]), encode(px[1]), encode(px[2]), alpha};
}

Vec4 shade_image(const Instance& r, const ImageStore& store, Point p) {
  const ImageView image{r};
  const Point origin = image.texel_origin();
  const Point size = image.texel_size();
  // Texel centres lie at half positions, hence the 0.5. In a rectangle 8 pixels wide showing 4
  // texels, a point 1.5 pixels in maps to 0.25, which blends texels 0 and 1 by a quarter.
  const Point local{(p.x - r.rect.x) * size.x / r.rect.z - 0.5f,
                    (p.y - r.rect.y) * size.y / r.rect.w - 0.5f};
  const float bx = std::floor(local.x);
  const float by = std::floor(local.y);
  const float fx = local.x - bx;
  const float fy = local.y - by;
  const int64_t x_lo = base::saturating_cast<int32_t>(origin.x);
  const int64_t x_hi = x_lo + base::saturating_cast<int32_t>(size.x) - 1;
  const int64_t y_lo = base::saturating_cast<int32_t>(origin.y);
  const int64_t y_hi = y_lo + base::saturating_cast<int32_t>(size.y) - 1;
  const auto at = [&](float dx, float dy) {
    const int64_t x =
        std::clamp<int64_t>(x_lo + static_cast<int64_t>(bx + dx), x_lo, std::max(x_hi, x_lo));
    const int64_t y =
        std::clamp<int64_t>(y_lo + static_cast<int64_t>(by + dy), y_lo, std::max(y_hi, y_lo));
    return fetch_image_texel(store, x, y, image.premultiplied());
  };
  const Vec4 top = mix(at(0, 0), at(1, 0), fx);
  const Vec4 bottom = mix(at(0, 1), at(1, 1), fx);
  const Vec4 texel = mix(top, bottom, fy);
  const float d = sd_rounded(minus(p, centre_of(r)), half_of(r), radii_of(r));
  return scale(texel, r.fill.w * base::clamp01(0.5f - d));
}

}  // namespace tarn
