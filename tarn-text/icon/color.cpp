/*
 * Wraps an icon's markup in a standalone SVG document, has the caller's renderer draw it, and
 * repaints the pixels when a single colour is asked for. The cache trim is a separate step that
 * relies on the used flags set since its last call.
 */
#include "tarn-text/icon/color.h"

#include <cmath>

#include "tarn-core/instance.h"
#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {
namespace {

constexpr uint64_t kCacheBudget = 4194304;

uint8_t channel_byte(float encoded) {
  const float v = std::round(encoded * 255.0f);
  // The limits are tested before the cast, because converting a float outside the byte range is
  // undefined.
  return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

std::string colored_icon_document(const IconSource& icon, std::string_view colour_text) {
  std::string body(icon.svg);
  if (!colour_text.empty()) {
    constexpr std::string_view kCurrent = "currentColor";
    // The search resumes behind the inserted text; a colour text that itself holds currentColor
    // would otherwise be replaced without end.
    for (size_t at = body.find(kCurrent); at != std::string::npos;
         at = body.find(kCurrent, at + colour_text.size())) {
      body.replace(at, kCurrent.size(), colour_text);
    }
  }
  const std::string view = shortest_float_text(icon.view_size);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "viewBox=\"0 0 " +
         view + " " + view + "\">" + body + "</svg>";
}

void tint_pixels(std::span<uint8_t> rgba, const float tint[4]) {
  const Vec4 encoded = srgb_encode_color({tint[0], tint[1], tint[2], 1.0f}, 1.0f, true);
  const uint8_t r = channel_byte(encoded.x), g = channel_byte(encoded.y),
                b = channel_byte(encoded.z);
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
  }
}

std::optional<RgbaImage> render_colored_icon(const IconSource& icon, uint32_t size,
                                             std::string_view colour_text, const ColorMode& mode,
                                             const SvgRenderer& render_svg) {
  std::optional<RgbaImage> image = render_svg(colored_icon_document(icon, colour_text), size);
  if (!image) return std::nullopt;
  // Colour is overwritten after drawing, so only the alpha of the drawn picture survives.
  if (mode.colors == IconColors::Single) tint_pixels(image->pixels, mode.tint);
  return image;
}

void trim_colored_icon_cache(ColoredIconCache& cache) {
  if (cache.total_bytes > kCacheBudget) {
    // The flags must be read before they are cleared below, or every entry would go. The total is
    // then recounted from the survivors and can stay above the budget when they were all in use.
    std::erase_if(cache.entries, [](const auto& kv) { return !kv.second.used; });
    cache.total_bytes = 0;
    for (const auto& [key, entry] : cache.entries) {
      cache.total_bytes += entry.bytes;
    }
  }
  for (auto& [key, entry] : cache.entries)
    entry.used = false;
}

}  // namespace tarn::icon
