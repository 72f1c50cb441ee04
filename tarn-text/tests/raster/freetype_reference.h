#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarn-text/outline/freetype.h"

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

struct Difference {
  int max = 0;
  double mean = 0;
};

// Our mask against a reference over the union of both boxes in glyph space
// (y up, `top` the top row's pixel top edge). `ours(x, y)` gives our byte at
// column x and row y of our box, both inside it.
template <class Ours>
Difference compare_with_reference(int left, int top, int width, int rows, Ours ours,
                                  const Reference& r) {
  auto mine = [&](int gx, int gy) -> int {
    const int x = gx - left, y = top - gy;
    if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
    return ours(x, y);
  };
  auto theirs = [&](int gx, int gy) -> int {
    const int x = gx - r.left, y = r.top - gy;
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) return 0;
    return r.pixels[static_cast<size_t>(y * r.width + x)];
  };
  const int x0 = std::min(left, r.left), y0 = std::max(top, r.top);
  const int x1 = std::max(left + width, r.left + r.width);
  const int y1 = std::min(top - rows, r.top - r.height);
  Difference d;
  long sum = 0, count = 0;
  for (int gy = y0; gy > y1; --gy) {
    for (int gx = x0; gx < x1; ++gx) {
      const int diff = std::abs(mine(gx, gy) - theirs(gx, gy));
      d.max = std::max(d.max, diff);
      sum += diff;
      ++count;
    }
  }
  d.mean = count == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(count);
  return d;
}

}  // namespace tarn::testing_fonts
