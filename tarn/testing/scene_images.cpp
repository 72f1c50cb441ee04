/*
 * Copies pictures into one square RGBA page and returns the slot each landed in. Placement first
 * looks for an earlier slot of the same picture, then moves the shelf cursor, copies the texels
 * and records the pair. Slots are never freed, so a full page turns new pictures away.
 */
#include "tarn/testing/scene_images.h"

#include <algorithm>

namespace tarn::testing {
namespace {

// Adding 127 before the division rounds to the nearest value: channel 200 at alpha 128 gives 25727
// / 255 = 100.
std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

SceneImages::SceneImages() : page_(std::size_t{kPageSize} * kPageSize * 4, 0) {}

// The size asked for picks no mip level here: the picture goes in whole.
std::optional<ImageSlot> SceneImages::place_image_in_atlas(const SharedImage& image, float, float) {
  if (!image || image->width == 0 || image->height == 0) return std::nullopt;
  for (const auto& [held, slot] : placed_)
    if (held == image) return slot;
  if (image->width > kPageSize) return std::nullopt;
  // A picture 250 wide after one 300 wide would end at 550, past 512, so it opens a shelf below
  // the tallest picture of the current one.
  if (shelf_x_ + image->width > kPageSize) {
    shelf_y_ += shelf_height_;
    shelf_x_ = shelf_height_ = 0;
  }
  if (shelf_y_ + image->height > kPageSize) return std::nullopt;
  ImageSlot slot{0, shelf_x_, shelf_y_, image->width, image->height, true, std::nullopt};
  for (std::uint32_t y = 0; y < image->height; ++y) {
    for (std::uint32_t x = 0; x < image->width; ++x) {
      const std::uint8_t* from = &image->pixels[(std::size_t{y} * image->width + x) * 4];
      std::uint8_t* to = &page_[((std::size_t{slot.y} + y) * kPageSize + slot.x + x) * 4];
      const std::uint8_t a = from[3];
      for (int c = 0; c < 3; ++c)
        to[c] = image->premultiplied ? from[c] : premultiply(from[c], a);
      to[3] = a;
    }
  }
  shelf_x_ += image->width;
  shelf_height_ = std::max(shelf_height_, image->height);
  placed_.emplace_back(image, slot);
  return slot;
}

std::vector<ImageRowSpan> SceneImages::image_rows() const {
  return {ImageRowSpan{ImageStore{page_, kPageSize, kPageSize}, 1, 0, kPageSize}};
}

}  // namespace tarn::testing
