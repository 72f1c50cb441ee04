// PNG files from outside (user pictures, pasted images, image files): the
// framework's PNG entry point and the image cache's path, which walks an
// animated PNG's frames before the still decoder reads the rest, whole and
// reduced row by row to a drawn size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-image/decode.h"
#include "tarn-image/decode/exif.h"
#include "tarn-image/png/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  auto image = tarn::decode_png_bytes(bytes);
  if (image) (void)tarn::write_png(*image);
  (void)tarn::png_orientation(bytes);
  (void)tarn::decode_encoded_bytes(bytes);
  (void)tarn::decode_encoded_bytes(bytes, 24);
  return 0;
}
