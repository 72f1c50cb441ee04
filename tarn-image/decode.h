#pragma once

// Turns an image request's source into a decoded picture or an error text:
// SVG documents to the SVG rasteriser, animations to the animated decoders,
// everything else to a still decoder with fixed limits. Runs on an image
// worker and never stops the program on bad input.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"
#include "tarn-core/image.h"
#include "tarn-image/image_source.h"

namespace tarn {

[[nodiscard]] base::Result<ImageData> decode_image_source(const ImageSource& source);
// A `box` above 0 is the square a raster picture is drawn in: a larger still
// picture decodes straight to the size that fits it, so a file or thumbnail
// of 8192 × 8192 costs what its drawn size does. Animations keep their size
// (their own budget bounds them).
[[nodiscard]] base::Result<ImageData> decode_encoded_bytes(std::span<const uint8_t> bytes,
                                                           uint32_t box = 0);

// A gzip stream, or "<" as the first byte after an optional UTF-8 byte-order
// mark and blanks.
[[nodiscard]] bool looks_like_svg(std::span<const uint8_t> bytes);

// A plain path stays a path; a file URL gives its path; anything else is
// refused.
[[nodiscard]] base::Result<std::filesystem::path> resolve_image_url(std::string_view url);

}  // namespace tarn
