#pragma once

// Kind 2 records on the CPU: coverage from the glyph atlas (nearest texels,
// three-texel subpixel masks, filtered masks of scaled or turned glyphs),
// raised to the record's gamma exponent and times its colour and clip.

#include <cstdint>

#include "tarn/render/cpu_boot/raster/context.h"

namespace tarn {

void raster_glyph(RasterContext& cx, const Instance& record, const PixelRect& region);

}  // namespace tarn
