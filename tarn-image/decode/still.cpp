/*
 * Picks a decoder from the leading bytes of the data and returns the picture fitted to the box.
 * The PNG and JPEG decoders receive the box themselves, while the other formats are decoded whole
 * and then pass through within. Orientation is read from the encoded bytes, because the decoded
 * pixels do not carry it, and is applied last for PNG, JPEG and WebP. A failed decode or an
 * unknown format comes back as an error.
 */
#include "tarn-image/decode/still.h"

#include <cstring>

#include "tarn-image/decode/exif.h"
#include "tarn-image/decode/reduce.h"

namespace tarn {
namespace {

bool begins(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  // The size test comes first so that memcmp stays inside short or empty input.
  return bytes.size() >= prefix.size() &&
         std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
constexpr uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr uint8_t kRiff[] = {'R', 'I', 'F', 'F'};
constexpr uint8_t kWebp[] = {'W', 'E', 'B', 'P'};
constexpr uint8_t kBmp[] = {'B', 'M'};
constexpr uint8_t kIco[] = {0, 0, 1, 0};

}  // namespace

StillFormat sniff_still_format(std::span<const uint8_t> bytes) {
  if (begins(bytes, kPng)) return StillFormat::Png;
  if (begins(bytes, kJpeg)) return StillFormat::Jpeg;
  if (begins(bytes, kGif87) || begins(bytes, kGif89)) return StillFormat::Gif;
  // RIFF also opens other containers such as WAV, so the form name after the four size bytes must
  // match too. The length test keeps subspan(8) in range.
  if (bytes.size() >= 12 && begins(bytes, kRiff) && begins(bytes.subspan(8), kWebp))
    return StillFormat::Webp;
  if (begins(bytes, kBmp)) return StillFormat::Bmp;
  if (begins(bytes, kIco)) return StillFormat::Ico;
  return StillFormat::Unknown;
}

namespace {

// Formats without a reduced decode of their own are reduced once whole;
// their limits already bound the whole picture.
base::Result<RgbaImage> within(base::Result<RgbaImage> decoded, uint32_t box) {
  if (!decoded) return decoded;
  // The target is worked out before decoded is moved from. A box of 0 gives the stored size, and
  // reduce_picture then returns the picture as it is.
  const PixelSize target = reduced_size(decoded->width, decoded->height, box);
  return reduce_picture(std::move(*decoded), target);
}

base::Result<RgbaImage> decode_png_at(std::span<const uint8_t> bytes, uint32_t box) {
  return box == 0 ? decode_png_still(bytes) : decode_png_within(bytes, box);
}

}  // namespace

base::Result<RgbaImage> decode_still(std::span<const uint8_t> bytes, uint32_t box) {
  switch (sniff_still_format(bytes)) {
    case StillFormat::Png:
      // Turning after the reduction touches fewer pixels and still fits, because the box is
      // square: 256 × 192 becomes 192 × 256 after a quarter turn.
      return apply_orientation(TRY(decode_png_at(bytes, box)), png_orientation(bytes));
    case StillFormat::Jpeg:
      return apply_orientation(TRY(decode_jpeg(bytes, box)), jpeg_orientation(bytes));
    case StillFormat::Webp:
      return apply_orientation(TRY(within(decode_webp_still(bytes), box)), webp_orientation(bytes));
    case StillFormat::Gif:
      return within(decode_gif_still(bytes), box);
    case StillFormat::Bmp:
      return within(decode_bmp(bytes), box);
    case StillFormat::Ico:
      return within(decode_ico(bytes), box);
    case StillFormat::Unknown:
      break;
  }
  return base::err("the image format could not be recognised");
}

}  // namespace tarn
