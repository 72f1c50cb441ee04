#pragma once

// EXIF orientation (TIFF tag 0x0112) as JPEG APP1, PNG eXIf and WebP EXIF
// carry it, read with every offset checked, and its quarter turns and
// mirrors applied to a decoded picture.

#include <cstdint>
#include <span>

#include "tarn-core/image.h"

namespace tarn {

// 1 (as stored) to 8; none when absent or unreadable.
using Orientation = uint8_t;

// A TIFF structure ("II*\0" or "MM\0*" and its first directory).
[[nodiscard]] Orientation tiff_orientation(std::span<const uint8_t> tiff);
[[nodiscard]] Orientation jpeg_orientation(std::span<const uint8_t> jpeg);
[[nodiscard]] Orientation png_orientation(std::span<const uint8_t> png);
[[nodiscard]] Orientation webp_orientation(std::span<const uint8_t> webp);

// Turns a straight RGBA picture as the orientation says (2 to 8; anything
// else leaves it).
[[nodiscard]] RgbaImage apply_orientation(RgbaImage image, Orientation orientation);

}  // namespace tarn
