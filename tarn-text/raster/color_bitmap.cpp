/*
 * Turns a font's embedded colour bitmap into an RGBA image at the requested size. FreeType opens
 * the font from memory, one strike is selected and the glyph loaded from it, and a single factor,
 * size over the strike's ppem, then scales both the pixels and the bearings. Each failure on the
 * way gives no image.
 */
#include "tarn-text/raster/color_bitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarn-text/outline/freetype.h"

namespace tarn {
namespace {

// A scaled image beyond this side comes only from an absurd size.
constexpr double kMaxImageSide = 4096;

// The smallest strike at least `size` pixels per em, else the largest.
int choose_strike(FT_Face face, float size) {
  int best = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const double ppem = face->available_sizes[i].y_ppem / 64.0;
    // The first strike is taken as it is, so -1 is returned only for a face without strikes. Of
    // strikes 20, 32 and 64, size 30 picks 32 and size 100 picks 64.
    if (best < 0) {
      best = i;
      continue;
    }
    const double best_ppem = face->available_sizes[best].y_ppem / 64.0;
    const bool fits = ppem >= size, best_fits = best_ppem >= size;
    if ((fits && (!best_fits || ppem < best_ppem)) || (!fits && !best_fits && ppem > best_ppem))
      best = i;
  }
  return best;
}

// Premultiplied BGRA rows to premultiplied RGBA, box-filtered to the
// target size.
RgbaImage scaled_rgba(const FT_Bitmap& b, uint32_t width, uint32_t height) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.premultiplied = true;
  out.pixels.assign(size_t{width} * height * 4, 0);
  for (uint32_t j = 0; j < height; ++j) {
    const uint32_t y0 = static_cast<uint32_t>(uint64_t{j} * b.rows / height);
    // Each target row averages the source rows y0 up to y1: 136 rows shrunk to 32 give row 3 the
    // rows 12 to 16. When enlarging, the span can come out empty, so at least one row is kept.
    const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{j + 1} * b.rows / height));
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t x0 = static_cast<uint32_t>(uint64_t{i} * b.width / width);
      const uint32_t x1 =
          std::max(x0 + 1, static_cast<uint32_t>(uint64_t{i + 1} * b.width / width));
      // Averaging premultiplied values keeps the colour of transparent pixels from bleeding into
      // the edges.
      uint32_t sum[4] = {0, 0, 0, 0};
      for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        for (uint32_t x = x0; x < x1; ++x) {
          const uint8_t* p = row + size_t{x} * 4;
          sum[0] += p[2];
          sum[1] += p[1];
          sum[2] += p[0];
          sum[3] += p[3];
        }
      }
      const uint32_t n = (y1 - y0) * (x1 - x0);
      uint8_t* to = out.pixels.data() + (size_t{j} * width + i) * 4;
      for (int c = 0; c < 4; ++c)
        to[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace

std::optional<ColorGlyphImage> color_glyph_bitmap(std::span<const uint8_t> font,
                                                  uint32_t face_index, uint32_t glyph, float size) {
  if (!(size > 0) || !std::isfinite(size)) return std::nullopt;
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  if (font.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) return std::nullopt;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()),
                         static_cast<FT_Long>(face_index), &raw) != 0)
    return std::nullopt;
  freetype::Face face(raw);
  const int strike = choose_strike(raw, size);
  if (strike < 0 || FT_Select_Size(raw, strike) != 0) return std::nullopt;
  if (FT_Load_Glyph(raw, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
  const FT_GlyphSlot slot = raw->glyph;
  const FT_Bitmap& b = slot->bitmap;
  // The pitch test also rejects negative pitches, so scaled_rgba can step downwards from the
  // buffer's start.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || b.pixel_mode != FT_PIXEL_MODE_BGRA ||
      b.width == 0 || b.rows == 0 || b.pitch < static_cast<int>(b.width * 4))
    return std::nullopt;
  const double ppem = raw->available_sizes[strike].y_ppem / 64.0;
  if (!(ppem > 0)) return std::nullopt;
  const double s = size / ppem;
  const double w = std::round(b.width * s), h = std::round(b.rows * s);
  // Compared as doubles, before the casts to 32 bits below.
  if (w > kMaxImageSide || h > kMaxImageSide) return std::nullopt;
  ColorGlyphImage out;
  // A side that rounds to zero still gets one pixel, which keeps the divisions in scaled_rgba
  // valid.
  out.image = scaled_rgba(b, static_cast<uint32_t>(std::max(w, 1.0)),
                          static_cast<uint32_t>(std::max(h, 1.0)));
  out.left = static_cast<int32_t>(std::lround(slot->bitmap_left * s));
  out.top = static_cast<int32_t>(std::lround(slot->bitmap_top * s));
  return out;
}

}  // namespace tarn
