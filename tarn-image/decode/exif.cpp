/*
 * Finds the orientation number in JPEG, PNG, WebP or bare TIFF data and redraws a picture to match
 * it. The three container functions walk their segments or chunks until they meet the EXIF block,
 * strip its wrapper and pass the rest to tiff_orientation. Failure at any step gives 0, which
 * apply_orientation treats as nothing to do. The readers hold no state between calls, and
 * apply_orientation works on decoded pixels independently of where the number came from.
 */
#include "tarn-image/decode/exif.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "tarn-image/decode/png_chunks.h"

namespace tarn {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;

uint32_t be32(const uint8_t* p) {
  // Each byte is widened before its shift, since a promoted byte is a signed int and a shift by 24
  // could reach the sign bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t read_le32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Reads numbers in the byte order that `little` selects, at positions counted from the start of
// the TIFF data. A read past the end gives nullopt.
struct TiffReader {
  std::span<const uint8_t> bytes;
  bool little = true;

  [[nodiscard]] std::optional<uint16_t> u16(uint64_t at) const {
    // The position is 64 bits wide, so adding to an offset taken from a 32-bit field cannot wrap
    // past this check.
    if (at + 2 > bytes.size()) return std::nullopt;
    const uint8_t* p = bytes.data() + at;
    return static_cast<uint16_t>(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
  }
  [[nodiscard]] std::optional<uint32_t> u32(uint64_t at) const {
    if (at + 4 > bytes.size()) return std::nullopt;
    return little ? read_le32(bytes.data() + at) : be32(bytes.data() + at);
  }
};

bool starts_with(std::span<const uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

}  // namespace

Orientation tiff_orientation(std::span<const uint8_t> tiff) {
  TiffReader r{tiff};
  // The length is given explicitly because the text contains a zero byte, where a plain literal
  // would end.
  if (starts_with(tiff, std::string_view("II*\0", 4))) {
    r.little = true;
  } else if (starts_with(tiff, std::string_view("MM\0*", 4))) {
    r.little = false;
  } else {
    return 0;
  }
  const auto directory = r.u32(4);
  if (!directory) return 0;
  const auto count = r.u16(*directory);
  if (!count) return 0;
  for (uint32_t i = 0; i < *count; ++i) {
    // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, entry 1
    // starts at 8 + 2 + 12 = 22.
    const uint64_t entry = uint64_t{*directory} + 2 + uint64_t{i} * 12;
    const auto tag = r.u16(entry);
    if (!tag) return 0;
    if (*tag != kOrientationTag) continue;
    const auto type = r.u16(entry + 2);
    // Read as 16 bits, not 32, because in big-endian data the wider read would put the value in
    // the upper half.
    const auto value = r.u16(entry + 8);  // a SHORT sits at the start of the value field
    if (!type || *type != 3 || !value || *value < 1 || *value > 8) return 0;
    return static_cast<Orientation>(*value);
  }
  return 0;
}

// The APP1 segments before the first scan; "Exif\0\0" then the TIFF data.
Orientation jpeg_orientation(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 0;
  uint64_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return 0;
    const uint8_t marker = jpeg[at + 1];
    // Extra 0xFF bytes may pad the space before a marker, so move on by one and look again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 0;
    const uint32_t length = uint32_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    // The length counts its own two bytes, so less than 2 is malformed. A length of 16 means a
    // 14-byte body and a next marker 18 bytes on.
    if (length < 2 || at + 2 + length > jpeg.size()) return 0;
    const auto body = jpeg.subspan(at + 4, length - 2);
    // An APP1 segment without this prefix holds something else and is stepped over.
    if (marker == 0xE1 && starts_with(body, std::string_view("Exif\0\0", 6)))
      return tiff_orientation(body.subspan(6));
    at += 2 + length;
  }
  return 0;
}

Orientation png_orientation(std::span<const uint8_t> png) {
  if (!has_png_signature(png)) return 0;
  for (uint64_t at = 8;;) {
    const std::optional<PngChunk> chunk = png_chunk_at(png, at);
    if (!chunk || chunk->is("IDAT") || chunk->is("IEND")) return 0;
    if (chunk->is("eXIf")) return tiff_orientation(chunk->data);
    // A chunk is at least 12 bytes as a whole, so each turn advances and the loop ends.
    at += chunk->whole.size();
  }
}

Orientation webp_orientation(std::span<const uint8_t> webp) {
  if (webp.size() < 12 || !starts_with(webp, "RIFF") || !starts_with(webp.subspan(8), "WEBP"))
    return 0;
  uint64_t at = 12;
  while (at + 8 <= webp.size()) {
    const uint64_t length = read_le32(webp.data() + at + 4);
    if (at + 8 + length > webp.size()) return 0;
    if (starts_with(webp.subspan(at, 4), "EXIF")) {
      auto body = webp.subspan(at + 8, length);
      // Some writers keep JPEG's "Exif\0\0" in front of the TIFF data.
      if (starts_with(body, std::string_view("Exif\0\0", 6))) body = body.subspan(6);
      return tiff_orientation(body);
    }
    // Odd payloads are followed by one padding byte: a length of 5 advances 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  return 0;
}

RgbaImage apply_orientation(RgbaImage image, Orientation orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const uint32_t w = image.width, h = image.height;
  // Values from 5 up exchange rows and columns, so the output's sides trade places while the pixel
  // count stays the same.
  const bool swap = orientation >= 5;
  RgbaImage out{swap ? h : w, swap ? w : h, image.premultiplied,
                std::vector<uint8_t>(image.pixels.size())};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t ox = x, oy = y;
      // Maps a source pixel to its place in the output. For a 3 by 2 picture with orientation 6,
      // the top left pixel goes to ox = 2 - 1 - 0 = 1, oy = 0, the top right corner of the 2 by 3
      // result.
      switch (orientation) {
        case 2:
          ox = w - 1 - x;
          break;
        case 3:
          ox = w - 1 - x;
          oy = h - 1 - y;
          break;
        case 4:
          oy = h - 1 - y;
          break;
        case 5:
          ox = y;
          oy = x;
          break;
        case 6:
          ox = h - 1 - y;
          oy = x;
          break;
        case 7:
          ox = h - 1 - y;
          oy = w - 1 - x;
          break;
        case 8:
          ox = y;
          oy = w - 1 - x;
          break;
        default:
          break;
      }
      std::memcpy(&out.pixels[(std::size_t{oy} * out.width + ox) * 4],
                  &image.pixels[(std::size_t{y} * w + x) * 4], 4);
    }
  }
  return out;
}

}  // namespace tarn
