#pragma once

// Colour glyphs described by the COLR and CPAL tables, painted on the CPU
// into small premultiplied RGBA images by our own walk of the paint graph.

#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"
#include "tarn-text/raster/color_bitmap.h"

namespace tarn {

class ColrCanvas;
class ColrTable;

// A font's paint graph may point back at itself or nest without end; the
// walk refuses a cycle and stops past these caps, and the glyph then has
// no image.
inline constexpr uint32_t kColrMaxDepth = 64;     // paints on one path from the root
inline constexpr uint32_t kColrMaxLayers = 8;     // layers above the canvas
inline constexpr uint32_t kColrMaxPaints = 8192;  // paints visited for one glyph
// Pixels the painter may visit for one glyph (fills, clips, layers): a
// small graph over a large canvas costs as much as a large graph.
inline constexpr uint64_t kColrMaxPixelWork = uint64_t{64} << 20;

// Paints the glyph's COLR version 1 graph (else its version 0 layers) with
// the canvas. An error for a cycle, a cap passed, or a broken table.
[[nodiscard]] base::Result<void> walk_colr_glyph(const ColrTable& table, uint32_t glyph,
                                                 ColrCanvas& canvas);

// The glyph at `size` pixels per em with normalised variation coordinates
// (2.14): the image, its left edge from the pen and its top edge above the
// baseline. None without COLR and head tables, for a glyph with no colour
// description, a canvas that is empty or wider or taller than 1024 pixels,
// or a walk that fails.
[[nodiscard]] std::optional<ColorGlyphImage> rasterise_colour_glyph(
    std::span<const uint8_t> font, uint32_t face_index, uint32_t glyph, float size,
    std::span<const int16_t> coords);

}  // namespace tarn
