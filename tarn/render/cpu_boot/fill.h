#pragma once

// The only writers of CPU pixels: `blend` for one pixel and `fill_span` for
// a run of one row, into the frame's BGRA8 bytes or, while a layer is open,
// into the top layer tile at half precision as the GPU's layer targets keep
// it. Layer tiles are opened by a layer composite and composited into their
// parent by its scope end.

#include <algorithm>
#include <array>
#include <cstdint>

#include "tarn/render/cpu_boot/raster/context.h"

namespace tarn {

// Source-over of a premultiplied colour at pixel (x, y) of the current bin.
void blend(RasterContext& cx, uint32_t x, uint32_t y, const Vec4& colour);
// The same colour over columns [first, end) of row y.
void fill_span(RasterContext& cx, uint32_t first, uint32_t end, uint32_t y, const Vec4& colour);
// The same colour over columns [first, end) of row y, each pixel as `blend`
// gives it: in the frame a run, in a layer tile pixel by pixel.
void blend_span(RasterContext& cx, uint32_t first, uint32_t end, uint32_t y, const Vec4& colour);

// Source-over of per-pixel BGRA source bytes onto `count` neighbouring
// frame pixels, as `blend` gives each.
void blend_sources(uint8_t* first, const uint32_t* sources, uint32_t count);

// Source-over of the same BGRA source bytes onto `count` neighbouring frame
// pixels, as `blend_sources` gives each.
void blend_run(uint8_t* first, uint32_t count, const std::array<uint8_t, 4>& source);

// Stores the same BGRA bytes into `count` neighbouring pixels.
void store_pixel_run(uint8_t* first, uint32_t count, const std::array<uint8_t, 4>& bgra);

// Colour channels × 255, clamped and rounded to bytes, ties to even.
[[nodiscard]] uint8_t to_byte(float v);

// Source-over of one premultiplied byte: old × (1 − alpha / 255) + source,
// rounded to nearest and clamped. Exact in integers: t / 255 rounded is
// (t + 128 + (t + 128) / 256) / 256 for every t up to 255 × 255, and the
// result never lies halfway, so these are the bytes the same blend in
// floats gives.
[[nodiscard]] inline uint8_t blend_byte(uint8_t old, uint8_t alpha, uint8_t source) {
  const uint32_t t = uint32_t{old} * (255u - alpha) + 128u;
  return static_cast<uint8_t>(std::min(255u, source + ((t + (t >> 8)) >> 8)));
}

// Source-over of BGRA source bytes onto one frame pixel: the bytes `blend`
// writes for the colour they round.
inline void blend_pixel_bytes(uint8_t* px, const std::array<uint8_t, 4>& source) {
  for (size_t i = 0; i < 4; ++i)
    px[i] = blend_byte(px[i], source[3], source[i]);
}

// Kind 8: opens a tile when the scope is drawn as a layer.
void open_layer(RasterContext& cx, uint32_t instance);
// Kind 9: composites the top tile over `region` into its parent.
void close_layer(RasterContext& cx, const PixelRect& region);

}  // namespace tarn
