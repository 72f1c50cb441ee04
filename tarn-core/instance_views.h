#pragma once

// Typed reads of an Instance, one view per kind. The record's shared fields
// mean something different for every kind (params.x is a border width, a
// rotation, a half width or an edge mask); a reader takes the view of the
// kind it handles and reads the field by what it holds there, so the wire
// layout is spelled out once, here, beside the packers.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"

namespace tarn {

// The part of a record's grown quad that one band of a split shadow or ring
// draws, relative to rect.xy: from (x0, y0) to (x1, y1).
struct BandWindow {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

namespace instance_detail {

// uv.z < 0 marks a band: (uv.x, uv.y) to (-uv.z, uv.w).
[[nodiscard]] inline std::optional<BandWindow> band_of(const Instance& r) {
  if (!(r.uv.z < 0.0f)) return std::nullopt;
  return BandWindow{r.uv.x, r.uv.y, -r.uv.z, r.uv.w};
}

}  // namespace instance_detail

struct BoxView {
  const Instance& r;
  [[nodiscard]] float border_width() const { return r.params.x; }
  [[nodiscard]] float softness() const { return r.params.z; }
  // The element's opacity, already folded into both colours; the ring
  // reads it to tell a see-through fill from a thin one.
  [[nodiscard]] float opacity() const { return r.params.w; }
  // Border widths per side (top, right, bottom, left) in place of one
  // width; never on a band.
  [[nodiscard]] bool has_side_widths() const {
    return r.uv.z >= 0.0f && (r.uv.x != 0.0f || r.uv.y != 0.0f || r.uv.z != 0.0f || r.uv.w != 0.0f);
  }
  [[nodiscard]] std::array<float, 4> side_widths() const {
    return {r.uv.x, r.uv.y, r.uv.z, r.uv.w};
  }
  [[nodiscard]] std::optional<BandWindow> band() const { return instance_detail::band_of(r); }
};

struct ShadowView {
  const Instance& r;
  [[nodiscard]] float sigma() const { return r.params.z; }
  // One radius for all four corners.
  [[nodiscard]] float corner_radius() const { return r.radii.x; }
  // A hole, relative to rect.xy as x, y, width, height, cut out of the
  // shadow where the element covers it.
  [[nodiscard]] bool has_hole() const { return r.uv.z > 0.0f; }
  [[nodiscard]] Vec4 hole() const { return r.uv; }
  [[nodiscard]] float hole_radius() const { return r.radii.w; }
  [[nodiscard]] std::optional<BandWindow> band() const { return instance_detail::band_of(r); }
};

// How a glyph drawn from its outline turns the outline into coverage: a
// box filter over the pixel, two rays through its centre, a box filter
// about each of its three subpixels, or a box filter over each texel of a
// subpixel mask (three to a pixel).
enum class OutlineCoverage : std::uint8_t { Box, TwoRays, SubpixelBoxes, SubpixelTexels };

struct GlyphView {
  const Instance& r;
  // Radians about the quad's centre.
  [[nodiscard]] float rotation() const { return r.params.x; }
  [[nodiscard]] float atlas_page() const { return r.params.z; }
  [[nodiscard]] float coverage_exponent() const { return r.params.w; }
  // Coverage written into an 8-bit atlas target rather than drawn.
  [[nodiscard]] bool atlas_fill() const { return r.params.w < 0.0f; }
  [[nodiscard]] Point atlas_origin() const { return {r.uv.x, r.uv.y}; }
  // The atlas footprint of a quad drawn scaled away from its atlas size.
  [[nodiscard]] bool scaled() const { return r.uv.z > 0.0f; }
  [[nodiscard]] Point footprint() const { return {r.uv.z, r.uv.w}; }
  // Drawn from its outline record rather than from an atlas mask; the
  // radii then hold the pen, the scale and the zoom.
  [[nodiscard]] bool from_outline() const { return r.radii.w > 0.0f; }
  // The outline's coverage mode, carried as a whole number in border.w;
  // a number of no mode draws with the box filter, as the shader does.
  [[nodiscard]] OutlineCoverage outline_coverage() const {
    const float mode = std::floor(r.border.w + 0.5f);
    if (mode == 1.0f) return OutlineCoverage::TwoRays;
    if (mode == 2.0f) return OutlineCoverage::SubpixelBoxes;
    if (mode == 3.0f) return OutlineCoverage::SubpixelTexels;
    return OutlineCoverage::Box;
  }
};

struct InsetShadowView {
  const Instance& r;
  [[nodiscard]] float spread() const { return r.params.x; }
  [[nodiscard]] float sigma() const { return r.params.z; }
  // A sigma this small draws a hard inner edge.
  [[nodiscard]] bool hard_edge() const { return r.params.z < 0.3f; }
  [[nodiscard]] Point offset() const { return {r.uv.x, r.uv.y}; }
};

struct VerticalGradientView {
  const Instance& r;
  [[nodiscard]] float border_width() const { return r.params.x; }
  [[nodiscard]] float softness() const { return r.params.z; }
  [[nodiscard]] float opacity() const { return r.params.w; }
  // With a border the ring runs from `border` at the top to this at the
  // bottom over a flat fill; without one the fill does.
  [[nodiscard]] bool gradient_ring() const { return r.params.x > 0.0f; }
  [[nodiscard]] Vec4 bottom_color() const { return r.uv; }
};

struct StrokeView {
  const Instance& r;
  [[nodiscard]] Point a() const { return {r.radii.x, r.radii.y}; }
  [[nodiscard]] Point b() const { return {r.radii.z, r.radii.w}; }
  [[nodiscard]] float half_width() const { return r.params.x; }
  [[nodiscard]] bool round_caps() const { return r.params.z > 0.5f; }
};

struct TriangleView {
  const Instance& r;
  [[nodiscard]] Point a() const { return {r.radii.x, r.radii.y}; }
  [[nodiscard]] Point b() const { return {r.radii.z, r.radii.w}; }
  [[nodiscard]] Point c() const { return {r.uv.x, r.uv.y}; }
  // Bit 0 edge a-b, bit 1 b-c, bit 2 c-a: the anti-aliased edges; the
  // others are shared with a neighbour and cut hard.
  [[nodiscard]] uint32_t smooth_edges() const { return static_cast<uint32_t>(r.params.x + 0.5f); }
};

struct ImageView {
  const Instance& r;
  [[nodiscard]] float opacity() const { return r.fill.w; }
  [[nodiscard]] float image() const { return r.params.x; }
  [[nodiscard]] bool premultiplied() const { return r.params.z > 0.5f; }
  [[nodiscard]] Point texel_origin() const { return {r.uv.x, r.uv.y}; }
  [[nodiscard]] Point texel_size() const { return {r.uv.z, r.uv.w}; }
};

struct LayerView {
  const Instance& r;
  [[nodiscard]] float opacity() const { return r.fill.w; }
  // Plus-lighter: texels are clamped to 0..1 before filtering.
  [[nodiscard]] bool additive() const { return r.params.x == 1.0f; }
  // The composite of a cache layer, whose `radii` and `uv` then hold its
  // cache key and content hash instead of a hole and a texel size.
  [[nodiscard]] bool cache_mark() const { return r.params.w == 1.0f; }
  // Radians about `pivot`; 0 for an upright layer.
  [[nodiscard]] float rotation() const { return r.border.y; }
  [[nodiscard]] Point pivot() const { return {r.border.z, r.border.w}; }
  // A round hole: centre x, y, clear inside radius z, whole from radius w.
  [[nodiscard]] Vec4 hole() const { return r.radii; }
  // A hole or a turn: the composite changes the shape of what it holds.
  [[nodiscard]] bool shapes_content() const { return r.radii != Vec4{} || r.border.y != 0.0f; }
  // No blend mode or cache mark: the composite adds nothing but its
  // opacity to how its content meets what lies below.
  [[nodiscard]] bool plain_blend() const {
    return r.params.x == 0.0f && r.params.z == 0.0f && r.params.w == 0.0f;
  }
};

struct DashedBorderView {
  const Instance& r;
  [[nodiscard]] float border_width() const { return r.params.x; }
  [[nodiscard]] float softness() const { return r.params.z; }
  [[nodiscard]] float dash() const { return r.uv.x; }
  [[nodiscard]] float gap() const { return r.uv.y; }
  [[nodiscard]] float phase() const { return r.uv.z; }
};

struct GradientStopView {
  const Instance& r;
  [[nodiscard]] float softness() const { return r.params.z; }
  // The gradient positions of `fill` and `border`; 1.5 or more marks an
  // open interior boundary stored as t + 2.
  [[nodiscard]] float t0() const { return r.params.x; }
  [[nodiscard]] float t1() const { return r.params.w; }
  // Radial: t is the distance from `centre` (relative to rect.xy) in
  // units of `radius`; angled linear: t = 0.5 + dot(p - box centre, direction).
  [[nodiscard]] bool radial() const { return r.uv.z > 0.0f; }
  [[nodiscard]] Point centre() const { return {r.uv.x, r.uv.y}; }
  [[nodiscard]] Point radius() const { return {r.uv.z, r.uv.w}; }
  [[nodiscard]] Point direction() const { return {r.uv.x, r.uv.y}; }
};

struct EffectView {
  const Instance& r;
  [[nodiscard]] float flag() const { return r.params.x; }
  [[nodiscard]] float scaled_value() const { return r.params.z; }
  [[nodiscard]] float scale() const { return r.params.w; }
  [[nodiscard]] Vec4 parameters() const { return r.uv; }
};

struct BackdropBlurView {
  const Instance& r;
  [[nodiscard]] float opacity() const { return r.fill.w; }
  [[nodiscard]] float scaled_blur() const { return r.params.x; }
  [[nodiscard]] float scale() const { return r.params.w; }
};

// Closes a layer scope; carries nothing else.
struct ScopeEndView {
  const Instance& r;
};

using InstanceView =
    std::variant<BoxView, ShadowView, GlyphView, InsetShadowView, VerticalGradientView, StrokeView,
                 TriangleView, ImageView, LayerView, ScopeEndView, DashedBorderView,
                 GradientStopView, EffectView, BackdropBlurView>;

// The record read as its kind; none for a params.y no renderer draws.
[[nodiscard]] std::optional<InstanceView> view_of(const Instance& instance);

}  // namespace tarn
