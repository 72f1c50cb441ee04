// SVG documents from outside (image files, SVG sources): the bounds and the
// nesting pre-scan before librsvg, and the raster at a small size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tarn-image/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)tarn::svg_too_deep(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)tarn::decode_svg(std::span<const uint8_t>(data, size), 32);
  return 0;
}
