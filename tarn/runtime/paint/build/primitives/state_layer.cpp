/*
 * Blends premultiplied colours: state layers are stacked bottom to top, and the stack then goes
 * over a background.
 */
#include "tarn/runtime/paint/build/primitives/state_layer.h"

namespace tarn {

Vec4 color_over(const Vec4& top, const Vec4& under) {
  const float k = 1 - top.w;
  return Vec4{top.x + under.x * k, top.y + under.y * k, top.z + under.z * k, top.w + under.w * k};
}

Vec4 compose_state_layers(std::span<const StateLayer> layers, bool srgb_encode) {
  Vec4 composed;
  for (const StateLayer& layer : layers) {
    composed = color_over(srgb_encode_color(layer.color, layer.weight, srgb_encode), composed);
  }
  return composed;
}

Vec4 box_color(const Vec4& layer, const Vec4& background, float opacity) {
  const Vec4 b = color_over(layer, background);
  // All four channels are scaled, alpha included, so the result stays premultiplied and can be
  // blended again.
  return Vec4{b.x * opacity, b.y * opacity, b.z * opacity, b.w * opacity};
}

}  // namespace tarn
