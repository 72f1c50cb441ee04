// BMP, ICO and ICNS files from outside: our own readers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-image/decode.h"
#include "tarn-image/decode/still.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)tarn::decode_bmp(bytes);
  (void)tarn::decode_ico(bytes);
  if (size >= 4 && data[0] == 'i') (void)tarn::decode_encoded_bytes(bytes);
  return 0;
}
