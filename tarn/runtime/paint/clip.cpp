/*
 * Computes clip rectangles held as left, top, right and bottom edges, along with soft fade ramps
 * and corner radii. Narrowing a clip intersects the hard edges first, then merges the fades edge
 * by edge. The remaining functions are tests and conversions on the same values, and share no
 * state. Comparisons are often negated so that NaN takes a chosen branch.
 */
#include "tarn/runtime/paint/clip.h"

#include <algorithm>
#include <cmath>

namespace tarn {

Vec4 cut_clip(const Vec4& a, const Vec4& b) {
  // fmax and fmin skip NaN, so a NaN edge never decides.
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
}

bool clip_empty(const Vec4& clip) {
  // Negated so that a NaN edge counts as empty, as does a zero or inverted extent.
  return !(clip.x < clip.z) || !(clip.y < clip.w);
}

float fade_magnitude(float width) {
  // With the tag 131072, a width of 131080 gives 8, and so does -8.
  return width > kFadeStopTag ? width - kFadeStopTag : std::fabs(width);
}

namespace {

float& edge(Vec4& v, int e) {
  switch (e) {
    case 0:
      return v.x;
    case 1:
      return v.y;
    case 2:
      return v.z;
    default:
      return v.w;
  }
}

float edge(const Vec4& v, int e) {
  // The cast only reuses the switch above; returning by value means nothing is written through it.
  return edge(const_cast<Vec4&>(v), e);
}

}  // namespace

void merge_clip_fades(Vec4& widths, Vec4& starts, const Vec4& candidate_starts,
                      const Vec4& candidate_widths) {
  for (int e = 0; e < 4; ++e) {
    const float candidate = fade_magnitude(edge(candidate_widths, e));
    // Also skips a NaN width, leaving the current ramp alone.
    if (!(candidate > 0.0f)) continue;
    const float current = fade_magnitude(edge(widths, e));
    // Left and top ramps run inwards from their start, right and bottom
    // ramps the other way.
    const float gap = e < 2 ? edge(candidate_starts, e) - edge(starts, e)
                            : edge(starts, e) - edge(candidate_starts, e);
    // With a current left ramp of 8 from 10, a candidate of 4 from 20 has a gap of 10 and replaces
    // it; from 15 the gap is 5 and the current ramp stays.
    if (candidate >= current || current <= gap) {
      // Copies the raw width, keeping its sign and tag, and moves the start with it so the two
      // stay paired.
      edge(widths, e) = edge(candidate_widths, e);
      edge(starts, e) = edge(candidate_starts, e);
    }
  }
}

std::array<float, 4> corner_reach(const std::array<float, 4>& radii) {
  std::array<float, 4> reach{};
  for (int c = 0; c < 4; ++c)
    reach[c] = radii[c] < 0.0f ? kContinuousCornerReach * -radii[c] : radii[c];
  return reach;
}

bool clear_of_corners(const Vec4& inner, const RoundedClip& rounded) {
  if (clip_empty(inner)) return true;
  const auto [tl, tr, br, bl] = corner_reach(rounded.radii);
  const Vec4& r = rounded.rect;
  const bool between_columns =
      inner.z <= r.z - std::max(tr, br) && inner.x >= r.x + std::max(tl, bl);
  const bool between_rows = inner.y >= r.y + std::max(tl, tr) && inner.w <= r.w - std::max(br, bl);
  return between_columns || between_rows;
}

bool in_view(const Vec4& bounds, const Vec4& region, const ViewLimits& limits) {
  if (clip_empty(region)) return false;
  const float m = limits.margin;
  return bounds.z >= std::max(region.x, 0.0f) - m &&
         bounds.x <= std::min(region.z, limits.width) + m &&
         bounds.w >= std::max(region.y, 0.0f) - m &&
         bounds.y <= std::min(region.w, limits.height) + m;
}

bool clip_contains(const Vec4& outer, const Vec4& inner) {
  return !(inner.x < outer.x) && !(inner.y < outer.y) && !(inner.z > outer.z) &&
         !(inner.w > outer.w);
}

void apply_soft_clip(SoftClip& clip, const Vec4& rect, const std::array<float, 4>& insets,
                     const std::array<float, 4>& fades, float scale) {
  const Vec4 inset{rect.x + insets[0] * scale, rect.y + insets[1] * scale,
                   rect.z - insets[2] * scale, rect.w - insets[3] * scale};
  clip.clip = cut_clip(clip.clip, inset);
  const auto width = [&](int e) {
    return std::clamp(fades[e] * scale, -kHalfFloatMax, kHalfFloatMax);
  };
  // The ramps start at the inset edges, even where the existing clip cuts further in.
  merge_clip_fades(clip.fade_widths, clip.fade_starts, inset,
                   Vec4{width(0), width(1), width(2), width(3)});
}

ClipFade clip_fade_of(const SoftClip& clip) {
  const Vec4& w = clip.fade_widths;
  const Vec4& s = clip.fade_starts;
  return {{w.x, w.y, w.z, w.w}, {s.x, s.y, s.z, s.w}};
}

std::array<float, 4> clip_radii(const std::array<float, 4>& radii, float scale, const Vec4& rect,
                                bool continuous) {
  const float half = std::max(0.0f, std::min(rect.z - rect.x, rect.w - rect.y) * 0.5f);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    // NaN needs its own branch because std::max and std::min would pass it through. In a 100 by 40
    // rectangle at scale 2, a radius of 15 becomes 30, then is limited to 20.
    const float r = std::isnan(radii[c]) ? half : std::min(std::max(radii[c], 0.0f) * scale, half);
    out[c] = continuous ? -r : r;
  }
  return out;
}

}  // namespace tarn
