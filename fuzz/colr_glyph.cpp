// Font files: the COLR table reader, the paint-graph walk with its caps and
// the colour-glyph painter, over the first glyphs at two sizes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-text/raster/colr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> font(data, size);
  for (uint32_t glyph = 0; glyph < 32; ++glyph) {
    (void)tarn::rasterise_colour_glyph(font, 0, glyph, 12, {});
    (void)tarn::rasterise_colour_glyph(font, 0, glyph, 33.5f, {});
  }
  return 0;
}
