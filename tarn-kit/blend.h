#pragma once

// How the kit stacks its translucent colours: over a surface it knows, in
// linear light or, when the window blends in sRGB encoding, on encoded
// channels.

#include "tarn-core/color.h"

namespace tarn::kit {

[[nodiscard]] float srgb_encode(float linear);
[[nodiscard]] float srgb_decode(float encoded);

// `top` drawn over `base`, as one colour; in sRGB encoding when `encoded`.
[[nodiscard]] Color composite_over(Color top, Color base, bool encoded);

// The alpha that makes `color` blended over the opaque `backdrop` in linear
// light look as it does blended in sRGB encoding.
[[nodiscard]] Color alpha_over_backdrop(Color color, Color backdrop);

// A press fill drawn over a hover fill of `hover_alpha`: its alpha lowered
// so the two together show the press fill's own strength.
[[nodiscard]] Color press_over_hover(Color press, float hover_alpha);

}  // namespace tarn::kit
