// PNG files from outside (user pictures, pasted images): decoded to RGBA.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-image/png/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = tarn::read_png(std::span<const uint8_t>(data, size));
  if (image) (void)tarn::write_png(*image);
  return 0;
}
