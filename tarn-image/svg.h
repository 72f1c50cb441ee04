#pragma once

// SVG documents rasterised through librsvg and cairo at a requested size.
// The document is bounded before the parser sees it (size, gzip output,
// nesting depth) and is parsed without a base file, so nothing outside it
// is ever read.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "tarn-core/image.h"

namespace tarn {

inline constexpr std::size_t kMaxSvgBytes = 33'554'432;
inline constexpr uint32_t kMaxSvgDepth = 513;

// The larger side fills `pixel_size` (0: twice the document's size, at
// most 4096). Straight RGBA.
[[nodiscard]] base::Result<RgbaImage> decode_svg(std::span<const uint8_t> bytes,
                                                 uint32_t pixel_size);

// Whether more than kMaxSvgDepth elements are ever open at once, by one
// pass over the text that skips comments, CDATA, processing instructions,
// declarations and quoted attribute values.
[[nodiscard]] bool svg_too_deep(std::string_view text);

}  // namespace tarn
