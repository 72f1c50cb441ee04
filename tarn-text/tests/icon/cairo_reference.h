#pragma once

#include <cstdint>
#include <vector>

#include "tarn-text/icon/path.h"

namespace tarn::icon::testing {

// cairo's anti-aliased fill of the same path, as an 8-bit coverage mask of
// width × height bytes.
std::vector<uint8_t> cairo_fill(const Path& path, bool even_odd, int width, int height);
std::vector<uint8_t> cairo_stroke(const Path& path, const StrokeStyle& style, int width,
                                  int height);

struct MaskDiff {
  int max = 0;
  double mean = 0;
  double area_ratio = 1;  // total coverage of a over that of b
};
MaskDiff compare_masks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

Path path_from_data(const char* d, float scale = 1.0f, float dx = 0.0f, float dy = 0.0f);

}  // namespace tarn::icon::testing
