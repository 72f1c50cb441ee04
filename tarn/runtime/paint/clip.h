#pragma once

#include <array>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

// A continuous corner's curve starts this many radii from the corner.
inline constexpr float kContinuousCornerReach = 1.5286648f;
// Fade widths above this carry a stop tag on top of their magnitude.
inline constexpr float kFadeStopTag = 131072.0f;
inline constexpr float kHalfFloatMax = 65504.0f;

// The common part of two clips (edges left, top, right, bottom); a NaN
// edge of either yields the other's.
[[nodiscard]] Vec4 cut_clip(const Vec4& a, const Vec4& b);
[[nodiscard]] bool clip_empty(const Vec4& clip);

// The ramp length of a fade width, without its stop tag.
[[nodiscard]] float fade_magnitude(float width);

// Merges candidate soft edges into the current ones, edge by edge: the
// candidate replaces the current edge when it fades at least as far, or
// when the current ramp ends before the candidate's edge.
void merge_clip_fades(Vec4& widths, Vec4& starts, const Vec4& candidate_starts,
                      const Vec4& candidate_widths);

// How far each corner of a rounded clip reaches along its edges
// (top-left first).
[[nodiscard]] std::array<float, 4> corner_reach(const std::array<float, 4>& radii);

// Whether no corner of the rounded rectangle can touch `inner`: it is
// empty, or lies between the corner bands horizontally or vertically.
[[nodiscard]] bool clear_of_corners(const Vec4& inner, const RoundedClip& rounded);

// The window's size in device pixels and the margin a node's blur and
// snapping may paint beyond its bounds.
struct ViewLimits {
  float width = 0.0f;
  float height = 0.0f;
  float margin = 0.0f;
};

// Whether bounds (edges) reach into the visible region, itself limited to
// the window.
[[nodiscard]] bool in_view(const Vec4& bounds, const Vec4& region, const ViewLimits& limits);

// Whether `inner` lies within `outer`; a NaN edge of `outer` contains.
[[nodiscard]] bool clip_contains(const Vec4& outer, const Vec4& inner);

// Narrows `clip` by an element's own soft-edged clip: `rect` the node's
// rectangle, insets and fade widths in points, `scale` points to device
// pixels. The widths are clamped to the half-float range.
void apply_soft_clip(SoftClip& clip, const Vec4& rect, const std::array<float, 4>& insets,
                     const std::array<float, 4>& fades, float scale);

// The soft edge of a walk clip, as the record packers take it.
[[nodiscard]] ClipFade clip_fade_of(const SoftClip& clip);

// Corner radii as a clip carries them: made non-negative, scaled to device
// pixels, limited to half the shorter side of `rect` (a NaN radius takes
// that half), negated for continuous corners.
[[nodiscard]] std::array<float, 4> clip_radii(const std::array<float, 4>& radii, float scale,
                                              const Vec4& rect, bool continuous);

}  // namespace tarn
