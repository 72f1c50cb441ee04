#pragma once

// Still pictures from encoded bytes, each format checked against the
// decode limits from its header before its library allocates.

#include <cstdint>
#include <span>

#include "base/result.h"
#include "tarn-core/image.h"

namespace tarn {

enum class StillFormat : uint8_t { Png, Jpeg, Gif, Webp, Bmp, Ico, Unknown };

[[nodiscard]] StillFormat sniff_still_format(std::span<const uint8_t> bytes);

// Straight 8-bit RGBA with the stored EXIF orientation applied. A `box`
// above 0 is the square the picture is drawn in: a larger picture comes
// back reduced to fit it (see reduced_size), a JPEG through libjpeg-turbo's
// scaled decode and a PNG row by row, so the stored size never needs
// memory of its own.
[[nodiscard]] base::Result<RgbaImage> decode_still(std::span<const uint8_t> bytes,
                                                   uint32_t box = 0);

[[nodiscard]] base::Result<RgbaImage> decode_png_still(std::span<const uint8_t> bytes);
[[nodiscard]] base::Result<RgbaImage> decode_png_within(std::span<const uint8_t> bytes,
                                                        uint32_t box);
[[nodiscard]] base::Result<RgbaImage> decode_jpeg(std::span<const uint8_t> bytes, uint32_t box = 0);
[[nodiscard]] base::Result<RgbaImage> decode_webp_still(std::span<const uint8_t> bytes);
[[nodiscard]] base::Result<RgbaImage> decode_gif_still(std::span<const uint8_t> bytes);
[[nodiscard]] base::Result<RgbaImage> decode_bmp(std::span<const uint8_t> bytes);
[[nodiscard]] base::Result<RgbaImage> decode_ico(std::span<const uint8_t> bytes);

// A DIB as a BMP file or an ICO entry holds it: the info header with its
// masks and palette, then the pixel rows. An icon's DIB counts twice its
// height, the transparency mask following the colours.
[[nodiscard]] base::Result<RgbaImage> decode_dib(std::span<const uint8_t> dib,
                                                 std::span<const uint8_t> pixels, bool icon);

}  // namespace tarn
