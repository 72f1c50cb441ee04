#pragma once

// Painter tests draw real glyph masks through the context's mask cache and
// read them back from the glyph atlas's mask table; their image atlases
// place nothing, or everything at one place.

#include <optional>
#include <utility>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-core/instance.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"

namespace tarn::fakes {

// The mask-table entry whose slot a glyph record samples.
inline std::optional<std::pair<GlyphMaskKey, PlacedMask>> atlas_mask_of(const TextContext& cx,
                                                                        const Instance& record) {
  for (const auto& [key, entry] : cx.atlas.masks) {
    const PlacedMask& s = entry.slot;
    if (entry.state != MaskState::Blank && static_cast<float>(s.x) == record.uv.x &&
        static_cast<float>(s.y) == record.uv.y && static_cast<float>(s.page) == record.params.z)
      return std::pair{key, s};
  }
  return std::nullopt;
}

class NoImages : public ImageAtlas {
 public:
  std::optional<ImageSlot> place_image_in_atlas(const SharedImage&, float, float) override {
    return std::nullopt;
  }
};

// Places every picture at (64, 128) of page 1 at the size asked for,
// premultiplied, and keeps the sizes asked for; with `next_frame` set,
// every picture is animated and due then.
class PlacingImages : public ImageAtlas {
 public:
  std::optional<ImageSlot> place_image_in_atlas(const SharedImage&, float width,
                                                float height) override {
    requests.emplace_back(width, height);
    return ImageSlot{
        1, 64, 128, static_cast<uint32_t>(width), static_cast<uint32_t>(height), true, next_frame};
  }
  std::vector<std::pair<float, float>> requests;
  std::optional<double> next_frame;
};

}  // namespace tarn::fakes
