#pragma once

// Colour glyphs drawn as images: the map from a glyph at a size to its
// image in the context's image list, with the used flags by which the
// frame upkeep evicts images past their budget.

#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-core/image.h"
#include "tarn-text/raster/color_bitmap.h"

namespace tarn {

struct ColorGlyphKey {
  uint64_t font_id = 0;
  uint64_t instance_key = 0;
  uint32_t face_index = 0;
  uint32_t glyph = 0;
  uint32_t size_bits = 0;
  bool operator==(const ColorGlyphKey&) const = default;
};

struct ColorGlyphKeyHash {
  size_t operator()(const ColorGlyphKey& k) const {
    return static_cast<size_t>(
        base::fx_hash(k.font_id, k.instance_key, k.face_index, k.glyph, k.size_bits));
  }
};

struct ColorGlyphEntry {
  uint32_t image = 0;  // n ≥ 1: entry n − 1 of the image list
  int32_t offset_x = 0, offset_y = 0;
  uint32_t width = 0, height = 0;
  bool used = false;
};

struct ColorGlyphImages {
  std::unordered_map<ColorGlyphKey, ColorGlyphEntry, ColorGlyphKeyHash> map;
  uint64_t total_bytes = 0;  // width × height × 4 each, saturating
  uint64_t registered = 0;   // never decreases
};

// Past this many bytes of images the upkeep evicts those not drawn.
inline constexpr uint64_t kColorGlyphBudget = uint64_t{16} << 20;

// Appends the image to the list and maps the key to it, used.
const ColorGlyphEntry& register_color_glyph_image(ColorGlyphImages& images,
                                                  std::vector<LiveImage>& list,
                                                  const ColorGlyphKey& key, ColorGlyphImage image);

// Over budget, the entries not drawn since the last upkeep go and the list
// is rebuilt from the rest; then every used flag is cleared.
void color_glyph_upkeep(ColorGlyphImages& images, std::vector<LiveImage>& list);

}  // namespace tarn
