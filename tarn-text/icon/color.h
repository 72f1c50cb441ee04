#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "tarn-core/image.h"
#include "tarn-text/icon/records.h"

// Multi-coloured icons: rendered as RGBA pictures through the image
// library's full SVG renderer, with the element's tint written into
// currentColor or, for a single-colour request, over the whole picture.
namespace tarn::icon {

enum class IconColors : uint8_t {
  Own,     // the icon's own colours, the tint standing in for currentColor
  Single,  // every pixel in the tint
};

struct ColorMode {
  IconColors colors = IconColors::Own;
  float tint[4] = {0, 0, 0, 1};  // linear light
};

// The image library's SVG renderer (document text, pixel size).
using SvgRenderer = std::function<std::optional<RgbaImage>(std::string_view, uint32_t)>;

// The standalone SVG document of an icon, currentColor replaced by
// `colour_text` when it is not empty.
std::string colored_icon_document(const IconSource& icon, std::string_view colour_text);

// Paints every pixel in the tint, keeping each pixel's alpha.
void tint_pixels(std::span<uint8_t> rgba, const float tint[4]);

std::optional<RgbaImage> render_colored_icon(const IconSource& icon, uint32_t size,
                                             std::string_view colour_text, const ColorMode& mode,
                                             const SvgRenderer& render_svg);

// Pictures by (icon, pixel size, colour text); an entry without a picture
// remembers that none could be made.
struct ColoredIconCache {
  struct Entry {
    std::optional<LiveImage> image;
    uint64_t bytes = 0;  // width × height × 4 of the picture
    bool used = false;
  };
  std::map<std::tuple<const IconSource*, int32_t, std::string>, Entry> entries;
  uint64_t total_bytes = 0;  // width × height × 4 of the pictures made
};

// Per-frame upkeep: beyond 4 MiB, entries not used since the last upkeep go.
void trim_colored_icon_cache(ColoredIconCache& cache);

}  // namespace tarn::icon
