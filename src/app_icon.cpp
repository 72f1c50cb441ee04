/*
 * Turns PNG bytes into the two window icons of tarn's icon slot and, independently, copies the
 * program's own PNG into the user's icon theme. Neither install function needs the other to have
 * run.
 */
#include "src/app_icon.h"

#include <cstdio>

#include "platform/os/write_file.h"
#include "platform/os/xdg.h"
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

base::Result<std::filesystem::path> install_app_icon_file() {
  std::optional<std::filesystem::path> data = os::data_home();
  if (!data) return base::err("icon file: no data folder");
  std::filesystem::path folder = *data / "icons/hicolor/256x256/apps";
  std::error_code error;
  // An existing folder is no error here, so installing again passes and simply replaces the file.
  std::filesystem::create_directories(folder, error);
  if (error) return base::err("icon file: " + error.message());
  std::filesystem::path file = folder / (std::string(kAppIconName) + ".png");
  std::span<const uint8_t> png = app_icon_png();
  // The PNG is written as it is, without resampling, so its own size has to match the 256x256
  // folder. TRY hands a failed write to the caller, so a returned path means the file was written.
  TRY(os::replace_file(file,
                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
  return file;
}

void install_app_icon() {
  if (auto set = set_app_icon(app_icon_png()); !set) {
    tarn::give_up_app_icon();
    std::fprintf(stderr, "app icon unavailable: %s\n", set.error().c_str());
  }
}

}  // namespace morvex
