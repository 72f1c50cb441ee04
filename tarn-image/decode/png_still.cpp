#include <png.h>

#include <cstring>
#include <string>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/still.h"

namespace tarn {

// libpng's simplified reader keeps its longjmp inside its own frames and
// takes no callback of ours; the header it reads first gives the limits.
base::Result<RgbaImage> decode_png_still(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return base::err(std::string("png header: ") + image.message);
  const uint64_t stored = PNG_IMAGE_PIXEL_SIZE(image.format);
  if (auto fits = check_decode_limits(image.width, image.height, stored, 0); !fits) {
    png_image_free(&image);
    return base::err(fits.error());
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out{image.width, image.height, false, {}};
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    return base::err(std::string("png: ") + image.message);
  return out;
}

}  // namespace tarn
