/*
 * Decodes a WebP still into straight RGBA with libwebp, reading only the header first so that the
 * size limits are checked before the pixel buffer is allocated.
 */
#include <webp/decode.h>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/still.h"

namespace tarn {

base::Result<RgbaImage> decode_webp_still(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return base::err("webp: the header could not be read");
  const uint64_t channels = features.has_alpha ? 4 : 3;
  // The decoder's own RGBA work buffer for lossless and alpha planes.
  const uint64_t working = uint64_t(features.width) * uint64_t(features.height) * 4;
  // The limits see the work buffer as well as the stored pixels: 3000 × 2000 with alpha passes 4
  // channels and 24,000,000 working bytes. This must stay ahead of the resize below.
  TRY(check_decode_limits(static_cast<uint64_t>(features.width),
                          static_cast<uint64_t>(features.height), channels, working));
  RgbaImage out{static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height), false,
                {}};
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  // Rows are packed, so the stride is width × 4; the buffer size lets libwebp refuse a picture
  // that would not fit.
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(),
                         static_cast<int>(out.width * 4)) == nullptr)
    return base::err("webp: the picture could not be decoded");
  return out;
}

}  // namespace tarn
