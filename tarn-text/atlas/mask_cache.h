#pragma once

// The real mask cache: finds a glyph's mask in the atlas's mask table or
// makes and places it, and pushes its quad.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/glyph_emission.h"

namespace tarn {

class TextContext;

class AtlasMaskCache final : public MaskCache {
 public:
  MaskFetch fetch(TextContext& context, const GlyphRunFont& font, std::span<const int16_t> coords,
                  uint32_t glyph, float x, float y, float scale, uint16_t color_index,
                  uint32_t text_offset, std::vector<GlyphQuad>& quads) override;
};

// The mask-batch side of the upkeep: adopts the prebuilt mask table a host
// has published while the context holds none, and tells when text work
// needs a later frame. No host here installs a batch sink, so there never
// is one.
std::optional<std::chrono::steady_clock::time_point> pump_mask_cache(TextContext& context,
                                                                     bool from_upkeep);

// Set whenever a mask found no room; the window host clears it when it
// presents a frame.
std::atomic<bool>& text_incomplete();

// The raster config byte of a mask key for the render mode and switches
// (the system rasteriser is never available here).
[[nodiscard]] uint8_t raster_config_byte(uint8_t render_mode, bool darkening, bool flatten_curves,
                                         bool vertical_alignment);

// The outset of a glyph at a pixel size and darkening level (0..4, larger
// counts as 4), as the mask cache computes it in the render mode.
[[nodiscard]] double darkening_amount(float size, uint8_t level, uint8_t render_mode);

}  // namespace tarn
