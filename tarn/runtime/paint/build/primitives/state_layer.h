#pragma once

#include <span>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"

namespace tarn {

// A premultiplied colour drawn over another (source over).
[[nodiscard]] Vec4 color_over(const Vec4& top, const Vec4& under);

// One interaction layer of an element: focus, focus-visible, hover or
// press, with the strength it shows at.
struct StateLayer {
  Color color;  // straight
  float weight = 1.0f;
};

// The element's layers composed in order, each over the ones before.
[[nodiscard]] Vec4 compose_state_layers(std::span<const StateLayer> layers, bool srgb_encode);

// The colour of the element's box: the state layer over the (premultiplied)
// background, at the element's opacity.
[[nodiscard]] Vec4 box_color(const Vec4& layer, const Vec4& background, float opacity);

}  // namespace tarn
