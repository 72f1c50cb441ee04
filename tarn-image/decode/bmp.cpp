/*
 * Turns BMP files and icon files into straight RGBA pictures. decode_bmp and decode_ico only
 * locate two spans, one starting at the bitmap header and one at the pixels, and decode_dib does
 * the decoding for both. It takes sizes, depth and channel masks from read_header, checks limits,
 * palette and pixel length, and only then allocates and fills the output. An icon entry stored as
 * PNG leaves this path and goes to decode_png_still.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "tarn-image/decode/limits.h"
#include "tarn-image/decode/still.h"

namespace tarn {
namespace {

// Neither reader checks bounds, so callers must have proved that two or four bytes exist at the
// position.
uint32_t le16(std::span<const uint8_t> b, std::size_t at) { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8; }
uint32_t le32(std::span<const uint8_t> b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

constexpr uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;

// One channel of a bit-field pixel scaled to 8 bits.
uint8_t field(uint32_t pixel, uint32_t mask) {
  // An empty mask has to leave here: its shift would be 32, undefined for a 32-bit value, and the
  // division below would be by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask >> shift);
  const uint32_t value = (pixel & mask) >> shift;
  // A full 32-bit mask is handled apart because shifting 1u by 32 is undefined.
  const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Adding half of max rounds to nearest. A 5-bit 16 gives (16 * 255 + 15) / 31 = 132. The product
  // needs 64 bits for wide masks.
  return static_cast<uint8_t>((uint64_t{value} * 255 + max / 2) / max);
}

struct DibHeader {
  uint32_t size = 0;
  // Signed and 64 bits wide, so a negative height survives and even -2^31 can be negated.
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0, colors = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
};

base::Result<DibHeader> read_header(std::span<const uint8_t> dib) {
  if (dib.size() < 12) return base::err("bmp: the header is cut short");
  DibHeader h;
  h.size = le32(dib, 0);
  // This header has 16-bit sizes and no compression or colour count, so those fields keep their
  // zeros, which mean plain RGB and a full palette.
  if (h.size == 12) {  // OS/2 core header
    h.width = le16(dib, 4);
    h.height = static_cast<int16_t>(le16(dib, 6));
    h.bits = le16(dib, 10);
    return h;
  }
  if (h.size < 40 || h.size > dib.size()) return base::err("bmp: unsupported header");
  h.width = static_cast<int32_t>(le32(dib, 4));
  h.height = static_cast<int32_t>(le32(dib, 8));
  h.bits = le16(dib, 14);
  h.compression = le32(dib, 16);
  h.colors = le32(dib, 32);
  if (h.size >= 52 || h.compression == kBitfields || h.compression == kAlphaBitfields) {
    // The masks start at byte 40 either way: right behind a 40-byte header, or inside a longer
    // one.
    const std::size_t at = 40;
    const std::size_t count = h.size >= 56 || h.compression == kAlphaBitfields ? 4 : 3;
    if (dib.size() < at + count * 4) return base::err("bmp: the colour masks are cut short");
    for (std::size_t i = 0; i < count; ++i) h.masks[i] = le32(dib, at + i * 4);
  }
  return h;
}

}  // namespace

base::Result<RgbaImage> decode_dib(std::span<const uint8_t> dib, std::span<const uint8_t> pixels,
                                   bool icon) {
  const DibHeader h = TRY(read_header(dib));
  const bool top_down = h.height < 0;
  const uint64_t width = static_cast<uint64_t>(std::max<int64_t>(h.width, 0));
  uint64_t height = static_cast<uint64_t>(h.height < 0 ? -h.height : h.height);
  // An icon's stored height counts the colour rows and the mask rows together, so a 32-pixel icon
  // stores 64.
  if (icon) height /= 2;
  if (h.compression != kRgb && h.compression != kBitfields && h.compression != kAlphaBitfields)
    return base::err("bmp: unsupported compression");
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
    return base::err("bmp: unsupported bit depth");
  // Passing this bounds both sides, which keeps the stride and size products below from
  // overflowing. Depths under 8 bits count as one byte a pixel.
  TRY(check_decode_limits(width, height, std::max<uint64_t>(1, h.bits / 8), 0));

  // Palette entries are three bytes after the 12-byte header and four after the others.
  const std::size_t entry = h.size == 12 ? 3 : 4;
  // With a 40-byte header the masks sit between header and palette, three taking 12 bytes and four
  // taking 16. Longer headers already include them in their size.
  const std::size_t palette_at = h.size + (h.compression == kBitfields && h.size == 40 ? 12 : 0) +
                                 (h.compression == kAlphaBitfields && h.size == 40 ? 16 : 0);
  // A colour count of 0 means the full table, 16 entries at 4 bits. A stated count is capped at
  // 256.
  const std::size_t palette_count =
      h.bits <= 8 ? (h.colors != 0 ? std::min<std::size_t>(h.colors, 256) : std::size_t{1} << h.bits) : 0;
  if (palette_at + palette_count * entry > dib.size()) return base::err("bmp: the palette is cut short");
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) /
  // 32 * 4 = 12 bytes.
  const std::size_t stride = (width * h.bits + 31) / 32 * 4;
  if (pixels.size() < stride * height) return base::err("bmp: the pixels are cut short");

  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  // Plain RGB carries no masks of its own, so 16-bit pixels are read as 5-5-5 and 32-bit ones as
  // 8-8-8, with the top byte used as alpha only in icons.
  if (h.compression == kRgb && h.bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
  } else if (h.compression == kRgb && h.bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = icon ? 0xFF000000 : 0;
  }
  RgbaImage out{static_cast<uint32_t>(width), static_cast<uint32_t>(height), false,
                std::vector<uint8_t>(width * height * 4)};
  for (uint64_t row = 0; row < height; ++row) {
    // Rows are stored bottom first unless the height was negative.
    const uint64_t y = top_down ? row : height - 1 - row;
    const uint8_t* line = pixels.data() + row * stride;
    for (uint64_t x = 0; x < width; ++x) {
      uint8_t* p = &out.pixels[(y * width + x) * 4];
      if (h.bits <= 8) {
        const uint64_t bit = x * h.bits;
        // The leftmost pixel is in the highest bits. At 4 bits, x = 1 gives bit 4 and a shift of 8
        // - 4 - 4 = 0, the low half of byte 0.
        const uint32_t index = (line[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
        // An index past the palette keeps the zeroed colour and comes out opaque black.
        if (index < palette_count) {
          const uint8_t* c = dib.data() + palette_at + index * entry;
          p[0] = c[2], p[1] = c[1], p[2] = c[0];
        }
        p[3] = 255;
      } else if (h.bits == 24) {
        p[0] = line[x * 3 + 2], p[1] = line[x * 3 + 1], p[2] = line[x * 3], p[3] = 255;
      } else {
        const uint32_t v = h.bits == 16 ? le16({line, stride}, x * 2) : le32({line, stride}, x * 4);
        p[0] = field(v, masks[0]), p[1] = field(v, masks[1]), p[2] = field(v, masks[2]);
        p[3] = masks[3] != 0 ? field(v, masks[3]) : 255;
      }
    }
  }
  if (icon && h.bits != 32) {  // the AND mask follows: a set bit is transparent
    // One bit a pixel, padded like the colour rows: a width of 33 takes 8 bytes. If the mask is
    // too short, it is skipped and the icon stays opaque.
    const std::size_t mask_stride = (width + 31) / 32 * 4;
    const std::span<const uint8_t> mask = pixels.subspan(stride * height);
    if (mask.size() >= mask_stride * height) {
      for (uint64_t row = 0; row < height; ++row) {
        const uint64_t y = top_down ? row : height - 1 - row;
        for (uint64_t x = 0; x < width; ++x)
          if ((mask[row * mask_stride + x / 8] >> (7 - x % 8)) & 1) out.pixels[(y * width + x) * 4 + 3] = 0;
      }
    }
  }
  return out;
}

base::Result<RgbaImage> decode_bmp(std::span<const uint8_t> bytes) {
  if (bytes.size() < 14 + 12) return base::err("bmp: the file is cut short");
  const uint32_t offset = le32(bytes, 10);
  if (offset < 14 || offset > bytes.size()) return base::err("bmp: the pixel offset lies outside the file");
  // The header span ends where the pixels begin, so a palette that would run into the pixels is
  // reported as cut short.
  return decode_dib(bytes.subspan(14, offset - 14), bytes.subspan(offset), false);
}

// The entry with the most pixels (a stored 0 is 256); PNG entries decode as
// PNG.
base::Result<RgbaImage> decode_ico(std::span<const uint8_t> bytes) {
  if (bytes.size() < 6) return base::err("ico: the file is cut short");
  const uint32_t count = le16(bytes, 4);
  if (count == 0 || bytes.size() < 6 + std::size_t{count} * 16) return base::err("ico: the directory is cut short");
  std::size_t best = 0;
  uint64_t best_area = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + std::size_t{i} * 16;
    const uint64_t w = bytes[at] == 0 ? 256 : bytes[at];
    const uint64_t h = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
    // The strict comparison keeps the first of equally large entries. Every area is at least 1, so
    // some entry is always chosen.
    if (w * h > best_area) best_area = w * h, best = at;
  }
  const uint32_t size = le32(bytes, best + 8), offset = le32(bytes, best + 12);
  // The offset is tested first so that the subtraction cannot wrap.
  if (offset > bytes.size() || size > bytes.size() - offset) return base::err("ico: an entry lies outside the file");
  const std::span<const uint8_t> data = bytes.subspan(offset, size);
  if (sniff_still_format(data) == StillFormat::Png) return decode_png_still(data);
  if (data.size() < 4) return base::err("ico: an entry is cut short");
  const uint32_t header = le32(data, 0);
  if (header < 12 || header > data.size()) return base::err("ico: an entry's header is cut short");
  // Icons store no pixel offset, so it is worked out from the header and palette. A 40-byte header
  // at 4 bits with no colour count has 16 * 4 = 64 palette bytes, putting the pixels at 104.
  const std::size_t palette = [&]() -> std::size_t {
    if (header < 40) return 0;
    const uint32_t bits = le16(data, 14), colors = le32(data, 32);
    return bits <= 8 ? (colors != 0 ? std::min<uint32_t>(colors, 256) : 1u << bits) * 4 : 0;
  }();
  if (header + palette > data.size()) return base::err("ico: an entry's palette is cut short");
  return decode_dib(data, data.subspan(header + palette), true);
}

}  // namespace tarn
