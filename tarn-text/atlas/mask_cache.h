#pragma once

// The glyph masks of a text context: the interface glyph emission fetches
// through, and the real mask cache, which finds a glyph's mask in the
// atlas's mask table or makes and places it, and pushes its quad.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/glyph_draw.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/render_mode.h"

namespace tarn {

// What one fetch found, and whether the glyph cache may remember it.
enum class FetchStatus : uint8_t {
  Placed,    // a mask in the atlas, which may be remembered
  NoPixels,  // the glyph draws nothing
  Passing,   // not to be remembered: a mask not ready yet, or drawn another way
};

// What one fetch did.
struct MaskFetch {
  FetchStatus status = FetchStatus::Passing;
  uint8_t x_phase = 0, y_phase = 0;
  PlacedMask mask;
};

// A glyph's pen position and the device pixel and phases it falls on. The
// glyph cache compares the phases with the ones it remembers before it
// fetches, so the fetch takes them rather than finding them again.
struct GlyphPen {
  float x = 0, y = 0;
  DevicePosition at;
};

// The pen at (x, y) for a glyph of `size` px, on the phase grid of the
// context's render mode.
[[nodiscard]] GlyphPen glyph_pen(const GlyphDrawCx& cx, float x, float y, float size);
// The grid of the context's render mode for glyphs of `size` px, and the
// pen at (x, y) on it: as above, with the grid made once a run.
[[nodiscard]] GlyphGrid pen_grid(const GlyphDrawCx& cx, float size);
[[nodiscard]] GlyphPen glyph_pen(const GlyphGrid& grid, float x, float y);

// Finds or makes the mask of one glyph at one pen position and pushes its
// quad.
class MaskCache {
 public:
  virtual ~MaskCache() = default;
  virtual MaskFetch fetch(const GlyphDrawCx& cx, const GlyphRunFont& font,
                          std::span<const int16_t> coords, uint32_t glyph, const GlyphPen& pen,
                          float scale, uint16_t color_index, uint32_t text_offset,
                          std::vector<GlyphQuad>& quads) = 0;
};

class AtlasMaskCache final : public MaskCache {
 public:
  MaskFetch fetch(const GlyphDrawCx& cx, const GlyphRunFont& font, std::span<const int16_t> coords,
                  uint32_t glyph, const GlyphPen& pen, float scale, uint16_t color_index,
                  uint32_t text_offset, std::vector<GlyphQuad>& quads) override;
};

// The mask-batch side of the upkeep: adopts the prebuilt mask table a host
// has published while the caches hold none, and tells when text work needs
// a later frame. No host here installs a batch sink, so there never is
// one.
std::optional<std::chrono::steady_clock::time_point> pump_mask_cache(GlyphCaches& caches,
                                                                     bool from_upkeep);

// An outline glyph's mask made by the own rasteriser and placed in the
// atlas: format Alpha (placed), Empty (nothing to draw) or NoRoom.
[[nodiscard]] PlacedMask rasterize_outline_mask(const GlyphRasterConfig& config,
                                                VerticalMetricsCache& metrics, GlyphAtlas& atlas,
                                                const GlyphRasterRequest& request);

// Set whenever a mask found no room; the window host clears it when it
// presents a frame.
std::atomic<bool>& text_incomplete();

// The raster config byte of a mask key for the render mode and switches
// (the system rasteriser is never available here).
[[nodiscard]] uint8_t raster_config_byte(TextRenderMode render_mode, bool darkening,
                                         bool flatten_curves, bool vertical_alignment);

// The outset of a glyph at a pixel size and darkening level (0..4, larger
// counts as 4), as the mask cache computes it in the render mode.
[[nodiscard]] double darkening_amount(float size, uint8_t level, TextRenderMode render_mode);

}  // namespace tarn
