#include "tarn-core/image.h"

#include <atomic>
#include <utility>

#include "base/fatal.h"

namespace tarn {
namespace {

uint64_t next_live_image_id() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

LiveImage::LiveImage() : id_(next_live_image_id()) {}

void LiveImage::set_pixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba,
                           bool premultiplied) {
  if (rgba.size() != uint64_t{width} * height * 4) base::fatal("live image: pixels do not fit");
  pixels_ =
      std::make_shared<const RgbaImage>(RgbaImage{width, height, premultiplied, std::move(rgba)});
  ++generation_;
}

std::pair<uint32_t, uint32_t> ImageHandle::pixel_size() const {
  if (!pixels_) return {0, 0};
  return {pixels_->width, pixels_->height};
}

}  // namespace tarn
