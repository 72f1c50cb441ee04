#include "tarn-image/decode/still.h"

#include <cstring>

#include "tarn-image/decode/exif.h"

namespace tarn {
namespace {

bool begins(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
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
  if (bytes.size() >= 12 && begins(bytes, kRiff) && begins(bytes.subspan(8), kWebp))
    return StillFormat::Webp;
  if (begins(bytes, kBmp)) return StillFormat::Bmp;
  if (begins(bytes, kIco)) return StillFormat::Ico;
  return StillFormat::Unknown;
}

base::Result<RgbaImage> decode_still(std::span<const uint8_t> bytes) {
  switch (sniff_still_format(bytes)) {
    case StillFormat::Png:
      return apply_orientation(TRY(decode_png_still(bytes)), png_orientation(bytes));
    case StillFormat::Jpeg:
      return apply_orientation(TRY(decode_jpeg(bytes)), jpeg_orientation(bytes));
    case StillFormat::Webp:
      return apply_orientation(TRY(decode_webp_still(bytes)), webp_orientation(bytes));
    case StillFormat::Gif: return decode_gif_still(bytes);
    case StillFormat::Bmp: return decode_bmp(bytes);
    case StillFormat::Ico: return decode_ico(bytes);
    case StillFormat::Unknown: break;
  }
  return base::err("the image format could not be recognised");
}

}  // namespace tarn
