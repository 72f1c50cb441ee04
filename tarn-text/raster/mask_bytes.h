#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// Mask pages hold one coverage byte per pixel in rows of this many bytes.
inline constexpr uint32_t kMaskPageStride = 2048;

// The pixels of a mask placed in a page, row after row. A mask reaching past
// the page's bytes is a broken invariant.
[[nodiscard]] std::vector<uint8_t> copy_mask_rows(std::span<const uint8_t> page, uint32_t x,
                                                  uint32_t y, uint32_t width, uint32_t height);

// Red, green, blue, alpha channels in [0, 1] to bytes, rounded to nearest;
// out-of-range values clamp and NaN counts as 0.
[[nodiscard]] std::vector<uint8_t> colors_to_rgba8(std::span<const std::array<float, 4>> pixels);

}  // namespace tarn
