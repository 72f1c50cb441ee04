#pragma once

#include <optional>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/el/records.h"

namespace tarn {

struct BoxShadow;

// What a shadow is cast from and how it is drawn.
struct ShadowContext {
  bool hole = false;         // clear the shadow where the element's box is
  float hole_radius = 0.0f;  // negative for continuous corners
  Vec4 rect;                 // the element's box: x, y, width, height
  Vec4 radii;                // corner magnitudes, top-left first
  Vec4 signed_radii;         // the same, negative for continuous corners
  float scale = 1.0f;        // multiplies offsets and spread
  float blur_scale = 1.0f;
  float opacity = 1.0f;
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
  bool srgb_encode = false;
  bool bands = false;  // the element hides the shadow's inside
};

// Appends an outer shadow: nothing, a ring or a box for a blurless one, a
// gaussian record (with its hole, or split into bands around a hidden
// inside) otherwise. `color` replaces the shadow's own colour.
void push_shadow(std::vector<Instance>& list, const Shadow& shadow,
                 const std::optional<Color>& color, const ShadowContext& cx);

// How far an outer shadow paints beyond the element's box, in device
// pixels: its offset and spread at `scale`, and its blur's tail at
// `blur_scale`; 0 for an inset one, which stays inside.
[[nodiscard]] float outer_shadow_reach(const Shadow& shadow, float scale, float blur_scale);

// Appends an inset shadow inside the element's border, whose side widths
// are top, right, bottom, left in device pixels.
void push_inset_shadow(std::vector<Instance>& list, const Shadow& shadow, const ShadowContext& cx,
                       const Vec4& border_widths);

// The shadow of a tooltip's bubble through push_shadow, with the shadow's
// own colour.
void push_box_shadow(std::vector<Instance>& list, const BoxShadow& shadow);

}  // namespace tarn
