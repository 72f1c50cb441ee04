#pragma once

// The layer step of the colour-glyph painter: a closed layer is composited
// onto the one below with the COLR composite mode it was pushed with.

#include <cstdint>
#include <vector>

namespace tarn {

// One premultiplied RGBA pixel, each channel 0..1.
struct PremulRgba {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const PremulRgba&) const = default;
};

// The composite modes as the COLR version 1 table numbers them.
enum class CompositeMode : uint8_t {
  Clear = 0,
  Source = 1,
  Destination = 2,
  SourceOver = 3,
  DestinationOver = 4,
  SourceIn = 5,
  DestinationIn = 6,
  SourceOut = 7,
  DestinationOut = 8,
  SourceAtop = 9,
  DestinationAtop = 10,
  Xor = 11,
  Plus = 12,
  Screen = 13,
  Multiply = 23,
};

struct ColorLayer {
  std::vector<PremulRgba> pixels;  // row by row over the glyph's canvas
  uint8_t mode = static_cast<uint8_t>(CompositeMode::SourceOver);
};

// D + (1 − αd)·S.
[[nodiscard]] PremulRgba composite_destination_over(const PremulRgba& s, const PremulRgba& d);
// (1 − αd)·S + (1 − αs)·D.
[[nodiscard]] PremulRgba composite_xor(const PremulRgba& s, const PremulRgba& d);
// min(S + D, 1) per channel.
[[nodiscard]] PremulRgba composite_plus(const PremulRgba& s, const PremulRgba& d);
// S + D − S·D per channel.
[[nodiscard]] PremulRgba composite_screen(const PremulRgba& s, const PremulRgba& d);

// The lower pixel after compositing S onto D with a mode byte; the blend
// modes this painter does not do (overlay to exclusion, hue to
// luminosity, anything unknown) act as source-over.
[[nodiscard]] PremulRgba composite_pixel(uint8_t mode, const PremulRgba& s, const PremulRgba& d);

// Removes the top layer and composites it pixel by pixel onto the new top
// (over the shorter of the two pixel lists); with fewer than two layers
// nothing happens.
void pop_color_layer(std::vector<ColorLayer>& layers);

}  // namespace tarn
