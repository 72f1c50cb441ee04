/*
 * Blends a source pixel S with the pixel D below it in premultiplied float RGBA, and collapses the
 * layer stack that way. pop_color_layer takes the top layer off and runs composite_pixel over the
 * pixels both layers have, with the formula picked by the mode byte stored in the removed layer.
 * Since colours are already multiplied by alpha, the formulas are plain weighted sums with no
 * division.
 */
#include "tarn-text/raster/colr_layers.h"

#include <algorithm>

namespace tarn {
namespace {

PremulRgba scaled(const PremulRgba& p, float k) {
  return {p.r * k, p.g * k, p.b * k, p.a * k};
}

PremulRgba sum(const PremulRgba& x, const PremulRgba& y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}

PremulRgba source_over(const PremulRgba& s, const PremulRgba& d) {
  return sum(s, scaled(d, 1 - s.a));
}

PremulRgba with_alpha(PremulRgba p, float a) {
  p.a = a;
  return p;
}

PremulRgba multiply(const PremulRgba& s, const PremulRgba& d) {
  const PremulRgba product{s.r * d.r, s.g * d.g, s.b * d.b, 0};
  // The summed alpha leaves out the overlap, so it is replaced: with both alphas at 0.5 the two
  // scaled terms add up to 0.5, while the union is 0.75.
  return with_alpha(sum(product, sum(scaled(s, 1 - d.a), scaled(d, 1 - s.a))),
                    s.a + d.a - s.a * d.a);
}

}  // namespace

PremulRgba composite_destination_over(const PremulRgba& s, const PremulRgba& d) {
  return sum(d, scaled(s, 1 - d.a));
}

PremulRgba composite_xor(const PremulRgba& s, const PremulRgba& d) {
  return sum(scaled(s, 1 - d.a), scaled(d, 1 - s.a));
}

PremulRgba composite_plus(const PremulRgba& s, const PremulRgba& d) {
  return {std::min(s.r + d.r, 1.0f), std::min(s.g + d.g, 1.0f), std::min(s.b + d.b, 1.0f),
          std::min(s.a + d.a, 1.0f)};
}

PremulRgba composite_screen(const PremulRgba& s, const PremulRgba& d) {
  return {s.r + d.r - s.r * d.r, s.g + d.g - s.g * d.g, s.b + d.b - s.b * d.b,
          s.a + d.a - s.a * d.a};
}

PremulRgba composite_pixel(uint8_t mode, const PremulRgba& s, const PremulRgba& d) {
  switch (static_cast<CompositeMode>(mode)) {
    case CompositeMode::Clear:
      return {};
    // A transparent top pixel replaces the lower one too, so this mode erases wherever the layer
    // was left unpainted.
    case CompositeMode::Source:
      return s;
    case CompositeMode::Destination:
      return d;
    case CompositeMode::SourceOver:
      return source_over(s, d);
    case CompositeMode::DestinationOver:
      return composite_destination_over(s, d);
    case CompositeMode::SourceIn:
      return scaled(s, d.a);
    case CompositeMode::DestinationIn:
      return scaled(d, s.a);
    case CompositeMode::SourceOut:
      return scaled(s, 1 - d.a);
    case CompositeMode::DestinationOut:
      return scaled(d, 1 - s.a);
    case CompositeMode::SourceAtop:
      // The weights already give s.a·d.a + d.a·(1 − s.a) = d.a; setting it directly keeps rounding
      // out of the alpha.
      return with_alpha(sum(scaled(s, d.a), scaled(d, 1 - s.a)), d.a);
    case CompositeMode::DestinationAtop:
      return with_alpha(sum(scaled(s, 1 - d.a), scaled(d, s.a)), s.a);
    case CompositeMode::Xor:
      return composite_xor(s, d);
    case CompositeMode::Plus:
      return composite_plus(s, d);
    case CompositeMode::Screen:
      return composite_screen(s, d);
    case CompositeMode::Multiply:
      return multiply(s, d);
  }
  // Bytes 14 to 22 and 24 upwards match no case and land here.
  return source_over(s, d);
}

void pop_color_layer(std::vector<ColorLayer>& layers) {
  if (layers.size() < 2) return;
  ColorLayer top = std::move(layers.back());
  layers.pop_back();
  // Taken after pop_back, when back() is the layer below; its pixels past the shorter list stay as
  // they are.
  std::vector<PremulRgba>& lower = layers.back().pixels;
  const size_t n = std::min(top.pixels.size(), lower.size());
  for (size_t i = 0; i < n; ++i)
    lower[i] = composite_pixel(top.mode, top.pixels[i], lower[i]);
}

}  // namespace tarn
