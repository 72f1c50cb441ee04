#pragma once

// Colours as a journey reads them from the window's pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tarn-core/color.h"
#include "tarn-core/image.h"
#include "tarn-core/rect.h"

namespace morvex::app_testing {

using Rgb = std::array<std::uint8_t, 3>;

// The bytes the window shows for an opaque linear-light colour.
inline Rgb shown_bytes(const tarn::Color& c) {
  const auto encode = [](float linear) {
    std::uint8_t best = 0;
    for (int b = 1; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      if (std::abs(tarn::srgb_byte_to_linear(byte) - linear) <
          std::abs(tarn::srgb_byte_to_linear(best) - linear))
        best = byte;
    }
    return best;
  };
  return {encode(c.r), encode(c.g), encode(c.b)};
}

inline Rgb pixel_at(const tarn::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
  for (std::size_t k = 0; k < 3; ++k)
    if (std::abs(int{a[k]} - int{b[k]}) > tolerance) return false;
  return true;
}

// How many pixels inside `r` (device pixels, clipped to the picture) the
// test `reads` accepts.
template <class Reads>
std::size_t pixels_in(const tarn::RgbaImage& shot, const tarn::Rect& r, Reads reads) {
  std::size_t count = 0;
  const auto x0 = static_cast<std::uint32_t>(std::max(r.x, 0.0f));
  const auto y0 = static_cast<std::uint32_t>(std::max(r.y, 0.0f));
  const auto x1 = std::min(static_cast<std::uint32_t>(std::max(r.x + r.width, 0.0f)), shot.width);
  const auto y1 = std::min(static_cast<std::uint32_t>(std::max(r.y + r.height, 0.0f)), shot.height);
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (reads(pixel_at(shot, x, y))) ++count;
  return count;
}

// How many pixels inside `r` read as `colour`, within `tolerance` per
// channel.
inline std::size_t colour_pixels_in(const tarn::RgbaImage& shot, const tarn::Rect& r,
                                    const Rgb& colour, int tolerance = 2) {
  return pixels_in(shot, r, [&](const Rgb& p) { return near(p, colour, tolerance); });
}

// How many pixels inside `r` read as white, as the glyphs of controls
// over a picture are drawn.
inline std::size_t white_pixels_in(const tarn::RgbaImage& shot, const tarn::Rect& r) {
  return pixels_in(shot, r, [](const Rgb& p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; });
}

}  // namespace morvex::app_testing
