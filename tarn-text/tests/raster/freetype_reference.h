#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tarn-text/raster/freetype.h"

namespace tarn::testing_fonts {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kInter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";

struct Reference {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, left = 0, top = 0;
};

// FreeType's own unhinted rendering of the glyph at the pixel size: the
// yardstick of our rasterisers.
inline Reference freetype_reference(FT_Face face, uint32_t glyph, float size) {
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
  Reference r;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return r;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return r;
  const FT_Bitmap& b = face->glyph->bitmap;
  r.width = static_cast<int>(b.width);
  r.height = static_cast<int>(b.rows);
  r.left = face->glyph->bitmap_left;
  r.top = face->glyph->bitmap_top;
  for (unsigned y = 0; y < b.rows; ++y) {
    for (unsigned x = 0; x < b.width; ++x)
      r.pixels.push_back(b.buffer[y * b.pitch + x]);
  }
  return r;
}

}  // namespace tarn::testing_fonts
