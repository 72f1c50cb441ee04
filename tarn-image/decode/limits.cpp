/*
 * Rejects pictures whose sides or estimated decoding memory exceed fixed bounds.
 */
#include "tarn-image/decode/limits.h"

#include <fmt/format.h>

#include "tarn-image/mip.h"

namespace tarn {

base::Result<void> check_decode_limits(uint64_t width, uint64_t height, uint64_t bytes_per_pixel,
                                       uint64_t working_set) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    return base::err(fmt::format("image dimensions {} × {} are outside the limit of {} a side",
                                 width, height, kMaxImageSide));
  }
  // The side check above keeps this product small. 8192 by 8192 at 4 bytes is exactly 268,435,456,
  // which still passes with no working set.
  const uint64_t needed = width * height * bytes_per_pixel + working_set;
  if (needed > kMaxDecodeBytes) {
    return base::err(fmt::format("image needs {} bytes to decode, over the memory limit of {}",
                                 needed, kMaxDecodeBytes));
  }
  return {};
}

}  // namespace tarn
