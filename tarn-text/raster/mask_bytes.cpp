/*
 * Copies glyph masks out of a shared page into tightly packed rows, and packs float colours into
 * bytes.
 */
#include "tarn-text/raster/mask_bytes.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn {
namespace {

uint8_t channel_byte(float value) {
  // NaN is replaced before the clamp, which would let it through to a cast with no defined result.
  // A value of 0.5 becomes 128.
  const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

}  // namespace

std::vector<uint8_t> copy_mask_rows(std::span<const uint8_t> page, uint32_t x, uint32_t y,
                                    uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels;
  if (width == 0 || height == 0) return pixels;
  // One past the bottom row's last byte, in 64 bits so it cannot wrap. For x 10, y 2 and a 4 by 3
  // mask it is 4 * 2048 + 14 = 8206.
  const uint64_t last_end = (uint64_t{y} + height - 1) * kMaskPageStride + x + width;
  if (last_end > page.size()) base::fatal("glyph mask reaches past its page");
  pixels.reserve(uint64_t{width} * height);
  for (uint64_t r = 0; r < height; ++r) {
    const auto row = page.subspan((y + r) * kMaskPageStride + x, width);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

std::vector<uint8_t> colors_to_rgba8(std::span<const std::array<float, 4>> pixels) {
  std::vector<uint8_t> bytes;
  bytes.reserve(pixels.size() * 4);
  for (const std::array<float, 4>& pixel : pixels)
    for (const float value : pixel)
      bytes.push_back(channel_byte(value));
  return bytes;
}

}  // namespace tarn
