#pragma once

// The drawing record of the renderers: every visible thing a frame draws is
// one 128-byte Instance, appended back to front. Both renderers read the
// records unchanged, so the layout below is a wire format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/color.h"

namespace tarn {

enum class InstanceKind : uint8_t {
  Box = 0,          // rounded box, fill and optional border ring
  Shadow = 1,       // gaussian rounded-box shadow
  Glyph = 2,        // glyph-atlas coverage (text, icons)
  InsetShadow = 3,  //
  VerticalGradient = 4,
  Stroke = 5,         // stroke segment
  Triangle = 6,       // filled triangle
  Image = 7,          // RGBA image
  Layer = 8,          // layer composite, opens a layer scope
  ScopeEnd = 9,       // closes the innermost layer scope
  DashedBorder = 10,  //
  GradientStop = 11,  // radial or angled linear gradient segment
  Effect = 12,        // effect slot
  BackdropBlur = 13,  //
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vec4&, const Vec4&) = default;
};
struct UVec4 {
  uint32_t x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const UVec4&, const UVec4&) = default;
};

// Geometry in device pixels of the window, y down; colours premultiplied
// with the element's opacity folded in; params.y the kind as a float.
struct Instance {
  Vec4 rect;    // x, y, width, height
  Vec4 radii;   // top-left, top-right, bottom-right, bottom-left
  Vec4 fill;    // premultiplied RGBA
  Vec4 border;  // premultiplied RGBA
  Vec4 params;  // x per kind, y kind, z softness or blur, w opacity
  Vec4 uv;
  Vec4 clip;   // hard clip edges left, top, right, bottom
  UVec4 fade;  // packed soft-clip widths, edge offsets, clip radii
  friend bool operator==(const Instance&, const Instance&) = default;
};
static_assert(sizeof(Instance) == 128);
static_assert(offsetof(Instance, rect) == 0);
static_assert(offsetof(Instance, radii) == 16);
static_assert(offsetof(Instance, fill) == 32);
static_assert(offsetof(Instance, border) == 48);
static_assert(offsetof(Instance, params) == 64);
static_assert(offsetof(Instance, uv) == 80);
static_assert(offsetof(Instance, clip) == 96);
static_assert(offsetof(Instance, fade) == 112);

// The clip of an unclipped record.
inline constexpr Vec4 kUnboundedClip{-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f};

// The soft edge of a clip, each group in the order left, top, right,
// bottom: the fade widths (0 hard, > 0 smoothstep, < 0 linear, above 2^17 a
// stop-tagged width) and the edges where the fades start.
struct ClipFade {
  std::array<float, 4> widths{};
  std::array<float, 4> starts{};
};

// fade.x, fade.y and fade.z of a record clipped to `clip`; fade.w is 0.
[[nodiscard]] UVec4 pack_clip_fade(const ClipFade& fade, const Vec4& clip);

// The fade.w word of a clip with rounded corners (top-left, top-right,
// bottom-right, bottom-left); 0 for a plain rectangle.
[[nodiscard]] uint32_t pack_clip_radii(const Vec4& clip, const std::array<float, 4>& radii);

// A record's kind: params.y holds it as a whole float from 0 to 13; none
// for any other value, which no renderer draws.
[[nodiscard]] std::optional<InstanceKind> kind_of(const Instance& instance);

// The record that closes the innermost open layer scope: zero everywhere
// but its kind.
[[nodiscard]] Instance scope_end_record();

// The class byte the GPU renderer draws runs by: the kind for 0 to 13, 14
// for any other value of params.y.
inline constexpr uint8_t kOtherKindClass = 14;

// Appends one class byte per record, in order.
void append_kind_classes(std::vector<uint8_t>& classes, std::span<const Instance> instances);

// An Instance's clip decoded once: the hard rectangle, its rounded corners
// and its four soft edges.
struct ClipRecord {
  bool rounded = false;
  std::array<float, 4> radii{};    // top-left, top-right, bottom-right, bottom-left; < 0 continuous
  uint32_t stop_bits = 0;          // bit i: edge i ramps through the frame's stops
  Vec4 rect;                       // x0, y0, x1, y1
  std::array<float, 4> widths{};   // left, top, right, bottom
  std::array<float, 4> offsets{};  // ramp origin outside the edge, in widths; 1 hard
  std::array<float, 4> stop_t{};
  std::array<float, 4> stop_a{};
};

// The frame's two clip stop words: the three interior stops of a stop-shaped
// ramp (positions and alphas in 1/200).
struct ClipStops {
  uint32_t lo = 0, hi = 0;
  friend bool operator==(const ClipStops&, const ClipStops&) = default;
};

// The corner radii of a fade.w word as `pack_clip_radii` packs them: one
// float for all four, or four 7-bit counts of a half or two pixels.
[[nodiscard]] std::array<float, 4> decode_clip_radii(uint32_t word);
// The clip `pack_clip_fade` and `pack_clip_radii` packed into the record.
[[nodiscard]] ClipRecord decode_clip(const Instance& instance, ClipStops stops);

// A colour as a record stores it: with `encode`, r, g and b in the sRGB
// encoding (IEC 61966-2-1; for a surface that blends encoded values), then
// all four premultiplied by alpha × opacity. The one sRGB encoder of the
// framework: with alpha and opacity 1 it encodes the three channels alone.
[[nodiscard]] Vec4 srgb_encode_color(const Color& color, float opacity, bool encode);

class NativeSurface;

// A native surface (a video frame source) drawn between two records of the
// instance list.
struct SurfacePlacement {
  Vec4 rect;                   // x, y, width, height
  Vec4 radii;                  // top-left first
  Vec4 clip = kUnboundedClip;  // left, top, right, bottom
  UVec4 fade;
  uint32_t draw_index = 0;  // the instance index at which the surface is drawn
  float opacity = 1.0f;
  std::array<uint8_t, 3> fit{};  // fit and alignment, for the surface's drawer
  uint8_t surface_mode = 0;
  std::shared_ptr<NativeSurface> surface;
};

// Closes the layer scope opened by the composite at `opening`, with
// `surfaces_before` surface placements made before it opened. A scope
// holding at most one drawn thing, whose composite does nothing but plain
// opacity and whose clip the content can take, is dissolved: the composite
// leaves the list and its opacity (and clip) move into the content.
// Otherwise a scope end is appended, and `spring_ids` repeats the
// composite's entry for it.
void end_layer(std::vector<Instance>& instances, std::vector<uint32_t>& spring_ids,
               std::vector<SurfacePlacement>& surfaces, size_t opening, size_t surfaces_before);

// The value of an IEEE binary16 bit pattern, as the fade words store widths.
[[nodiscard]] float half_bits_to_float(uint16_t bits);

// Whole device pixels, edges left, top, right, bottom; empty unless
// x0 < x1 and y0 < y1, and then all zero.
struct PixelBounds {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  [[nodiscard]] bool empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

// The device pixels a record can touch in a target of that size: its rect
// grown by what its kind draws beyond it, cut by its clip; empty for scope
// ends, effect slots and backdrop records.
[[nodiscard]] PixelBounds instance_pixel_bounds(const Instance& instance, uint32_t target_width,
                                                uint32_t target_height);

// The bounds (x0, y0, x1, y1) of the rectangle with edges `edges` turned by
// `angle` radians about `pivot`; NaN corners leave the bounds unchanged.
[[nodiscard]] Vec4 rotated_rect_bounds(const Vec4& edges, float angle, float pivot_x,
                                       float pivot_y);
// The same for a rectangle given as origin and size, about its centre.
[[nodiscard]] Vec4 rotated_rect_bounds_centered(const Vec4& rect, float angle);

}  // namespace tarn
