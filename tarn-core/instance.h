#pragma once

// The drawing record of the renderers: every visible thing a frame draws is
// one 128-byte Instance, appended back to front. Both renderers read the
// records unchanged, so the layout below is a wire format.

#include <array>
#include <cstdint>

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

// A colour as a record stores it: with `encode`, r, g and b in the sRGB
// encoding (IEC 61966-2-1; for a surface that blends encoded values), then
// all four premultiplied by alpha × opacity. The one sRGB encoder of the
// framework: with alpha and opacity 1 it encodes the three channels alone.
[[nodiscard]] Vec4 srgb_encode_color(const Color& color, float opacity, bool encode);

}  // namespace tarn
