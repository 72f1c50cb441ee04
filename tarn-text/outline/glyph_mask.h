#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// A coverage mask placed against the glyph origin, y pointing up.
struct GlyphMask {
  std::vector<uint8_t> coverage;  // row-major, stride width
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t left = 0;  // pixels from the origin to the left column
  int32_t top = 0;   // pixels from the origin up to the top row
};

}  // namespace tarn
