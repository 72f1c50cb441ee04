// JPEG files from outside, with their EXIF orientation, whole and through
// the scaled decode of a drawn size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-image/decode/exif.h"
#include "tarn-image/decode/still.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)tarn::jpeg_orientation(bytes);
  (void)tarn::decode_still(bytes);
  (void)tarn::decode_still(bytes, 24);
  return 0;
}
