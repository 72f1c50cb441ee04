#include "src/app_icon.h"

#include <cstdio>

#include "src/resources.h"
#include "tarn-image/png/png.h"
#include "tarn-image/resample.h"
#include "tarn/window/app_icon.h"

namespace morvex {

base::Result<void> set_app_icon(std::span<const uint8_t> png) {
  auto image = tarn::decode_png_bytes(png);
  if (!image) return base::err("set_app_icon: " + image.error());
  // Each size is cut from the full picture, not from the other.
  tarn::store_app_icon(tarn::AppIconImages{
      .small_rgba =
          tarn::resample_lanczos3(*image, tarn::kAppIconSmall, tarn::kAppIconSmall).pixels,
      .large_rgba =
          tarn::resample_lanczos3(*image, tarn::kAppIconLarge, tarn::kAppIconLarge).pixels,
  });
  return {};
}

void install_app_icon() {
  if (auto set = set_app_icon(app_icon_png()); !set)
    std::fprintf(stderr, "app icon unavailable: %s\n", set.error().c_str());
}

}  // namespace morvex
