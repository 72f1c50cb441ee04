#pragma once

// Painter tests draw real glyph masks through the context's mask cache and
// read them back from the glyph atlas's mask table.

#include <memory>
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

// A still picture of opaque white pixels.
inline LiveImage white_picture(uint32_t width, uint32_t height) {
  LiveImage image;
  image.set_pixels(width, height, std::vector<uint8_t>(std::size_t{width} * height * 4, 255));
  return image;
}

// A decoded picture of two frames of `side` × `side`, each shown `delay`
// seconds, playing forever.
inline LiveImage animated_picture(uint32_t side, double delay) {
  auto data = std::make_shared<ImageData>();
  const auto frame = [side] {
    return std::vector<MipLevel>{
        MipLevel{std::vector<uint8_t>(std::size_t{side} * side * 4, 255), side, side}};
  };
  data->levels = frame();
  data->animation = Animation{.frames = {frame()}, .end_times = {delay, 2 * delay}};
  LiveImage image;
  image.set_image(data);
  return image;
}

}  // namespace tarn::fakes
