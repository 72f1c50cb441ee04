/*
 * Adds colour glyph images to the list under their keys, and when their bytes pass the budget
 * drops the unused ones and renumbers the rest.
 */
#include "tarn-text/atlas/color_glyphs.h"

#include <algorithm>
#include <memory>

#include "base/int_math.h"

namespace tarn {
namespace {

uint64_t image_bytes(uint32_t width, uint32_t height) {
  return uint64_t{width} * height * 4;
}

}  // namespace

const ColorGlyphEntry& register_color_glyph_image(ColorGlyphImages& images,
                                                  std::vector<LiveImage>& list,
                                                  const ColorGlyphKey& key, ColorGlyphImage image) {
  const uint32_t width = image.image.width, height = image.image.height;
  images.total_bytes = base::saturating_add(images.total_bytes, image_bytes(width, height));
  LiveImage live;
  live.set_pixels(width, height, std::move(image.image.pixels), image.image.premultiplied);
  list.push_back(std::move(live));
  ++images.registered;
  // The size after the push is the image's one-based index, so 0 never names an image.
  const ColorGlyphEntry entry{
      static_cast<uint32_t>(list.size()), image.left, image.top, width, height, true};
  return images.map.insert_or_assign(key, entry).first->second;
}

void color_glyph_upkeep(ColorGlyphImages& images, std::vector<LiveImage>& list) {
  // The erase runs only over budget, and when it removes nothing the list and total are left
  // alone.
  if (images.total_bytes > kColorGlyphBudget &&
      std::erase_if(images.map, [](const auto& e) { return !e.second.used; }) > 0) {
    std::vector<LiveImage> kept;
    kept.reserve(images.map.size());
    images.total_bytes = 0;
    // Images move in map order, so indices change: an entry numbered 5 may become 1. Copies of old
    // entries no longer match the list.
    for (auto& [key, entry] : images.map) {
      kept.push_back(std::move(list[entry.image - 1]));
      entry.image = static_cast<uint32_t>(kept.size());
      images.total_bytes += image_bytes(entry.width, entry.height);
    }
    list = std::move(kept);
  }
  for (auto& [key, entry] : images.map)
    entry.used = false;
}

}  // namespace tarn
