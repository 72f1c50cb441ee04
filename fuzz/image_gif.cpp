// GIF files from outside: animations frame by frame and the still path.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tarn-image/animated.h"
#include "tarn-image/decode/still.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)tarn::decode_animated(bytes);
  (void)tarn::decode_gif_still(bytes);
  return 0;
}
