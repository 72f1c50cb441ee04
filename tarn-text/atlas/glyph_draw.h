#pragma once

// What drawing glyphs reads of its text context and the caches it fills:
// the mask cache, the glyph cache and the outline glyphs take this rather
// than the whole context, which builds it for each emission.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-text/atlas/color_glyphs.h"
#include "tarn-text/outline/glyph_lookup.h"
#include "tarn-text/outline/vertical_hint.h"
#include "tarn-text/raster/outline_mask.h"
#include "tarn-text/render_mode.h"
#include "tarn-text/style/text_style.h"

namespace textlayout {
class FontCollection;
}

namespace tarn {

class GlyphAtlas;
struct PrebuiltMaskTable;

// The caches of a text context that only glyph drawing reads and fills.
struct GlyphCaches {
  ColorGlyphImages color_glyphs;  // their images are in the context's inline images
  // The masks of an earlier run a host published, adopted by the mask pump,
  // and the fingerprints of the fonts looked up in them, by font id.
  std::shared_ptr<const PrebuiltMaskTable> prebuilt_masks;
  std::unordered_map<uint64_t, uint64_t> font_fingerprints;
  FaceClasses font_classes;
  // The vertical metrics of each face the own rasteriser aligned.
  VerticalMetricsCache vertical_metrics;
};

// One emission's view of its text context.
struct GlyphDrawCx {
  GlyphAtlas& atlas;
  GlyphCaches& caches;
  std::vector<LiveImage>& inline_images;  // colour glyphs are added as pictures
  const textlayout::FontCollection& collection;
  const GlyphRasterConfig& raster_config;
  TextRenderMode render_mode = TextRenderMode::Grey;  // the effective one
  // The paint colour tables of the text being drawn.
  std::span<const uint8_t> darkening_levels;
  std::span<const StyleRange> color_runs;
  // The offset a painter sets around one emission, and whether its glyphs
  // are drawn straight from their outline records.
  float offset_x = 0, offset_y = 0;
  bool outline_glyphs = false;
};

}  // namespace tarn
