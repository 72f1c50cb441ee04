#include "tarn-text/layout/glyph_quad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_math.h"
#include "base/int_math.h"

namespace tarn {

namespace {

uint8_t phase_byte(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// The position on 1/256 of a pixel that both grids start from.
float snapped_x(float x) {
  return base::round_half_away(x * 256.0f) / 256.0f;
}

// Whole pixel J and phase in sixtieths, on the quarter grid: the nearest
// quarter, halves upward.
std::pair<float, float> quarter_grid_phase(float x) {
  float q = std::floor((snapped_x(x) + 0.125f) * 4.0f);
  float j = std::floor(q / 4.0f);
  return {j, (q - 4.0f * j) * 15.0f};
}

// Whole pixel J and phase in sixtieths, on a grid of K phases that grows
// finer as the text gets smaller; rounds down to the grid.
std::pair<float, float> size_grid_phase(float x, float k) {
  float z = std::floor(snapped_x(x) * k);
  float j = std::floor(z / k);
  float y = base::round_half_away((z / k - j) * k);
  if (y >= k) return {j + 1.0f, 0.0f};
  return {j, y * 60.0f / k};
}

// a / b rounded down, for b > 0.
int32_t floor_div(int32_t a, int32_t b) {
  const int32_t q = a / b;
  return q * b > a ? q - 1 : q;
}

// Inside these bounds each float step of the two grids above is exact or
// rounds to the whole number it would give exactly, so a pen is placed in
// integers: its 1/256 steps, a grid of one to five phases and a glyph
// offset of whole sixtieths. Every pen step inside was compared with the
// float steps.
constexpr float kExactPen = 8192.0f;
constexpr float kExactShift = 1048576.0f;

bool placed_in_integers(const GlyphGrid& grid, float x) {
  if (!(std::fabs(x) < kExactPen && std::fabs(grid.x_shift) < kExactShift)) return false;
  if (static_cast<float>(static_cast<int32_t>(grid.x_shift)) != grid.x_shift) return false;
  const auto k = static_cast<int32_t>(grid.phases);
  return grid.quarter || (k >= 1 && k <= 5 && static_cast<float>(k) == grid.phases);
}

// Whole pixel and phase in sixtieths of a pen of n 1/256 steps; a right
// shift rounds a negative value down, as the float steps' floor does.
std::pair<int32_t, int32_t> quarter_grid_steps(int32_t n) {
  const int32_t q = (n + 32) >> 6;
  return {q >> 2, (q & 3) * 15};
}

std::pair<int32_t, int32_t> size_grid_steps(int32_t n, int32_t k) {
  const int32_t z = (n * k) >> 8;
  const int32_t j = floor_div(z, k);
  // The float steps' phase, truncated as phase_byte truncates it.
  const float y = static_cast<float>(z - j * k);
  return {j, static_cast<int32_t>(y * 60.0f / static_cast<float>(k))};
}

DevicePosition whole_position(const GlyphGrid& grid, float x, const DeviceRow& row) {
  const auto n = static_cast<int32_t>(base::round_half_away(x * 256.0f));
  const auto [j, phase] =
      grid.quarter ? quarter_grid_steps(n) : size_grid_steps(n, static_cast<int32_t>(grid.phases));
  DevicePosition out{j, row.y, static_cast<uint8_t>(phase), row.y_phase};
  if (grid.x_shift != 0) {
    const int32_t u = phase + 60 * j + static_cast<int32_t>(grid.x_shift);
    out.x = floor_div(u, 60);
    out.x_phase = static_cast<uint8_t>(u - 60 * out.x);
  }
  return out;
}

}  // namespace

uint64_t glyph_instance_key(const int16_t* coords, size_t count) {
  uint64_t h = 0;
  for (size_t i = 0; i < count; ++i)
    h = h * 31 + static_cast<uint16_t>(coords[i]);
  return h;
}

GlyphGrid glyph_grid(float size, bool quarter_grid, float offset_x, float offset_y) {
  GlyphGrid grid;
  grid.quarter = quarter_grid;
  grid.phases = size > 0 ? std::min(std::floor(33.333332f / size) + 1.0f, 5.0f) : 5.0f;
  grid.x_shift = 15.0f * base::round_half_away(offset_x * 4.0f);
  grid.y_shift = base::round_half_away(offset_y * 4.0f);
  return grid;
}

DevicePosition glyph_device_position(float x, float y, float size, bool quarter_grid,
                                     float offset_x, float offset_y) {
  return glyph_device_position(glyph_grid(size, quarter_grid, offset_x, offset_y), x, y);
}

DevicePosition glyph_device_position(const GlyphGrid& grid, float x, float y) {
  return glyph_device_position(grid, x, glyph_device_row(grid, y));
}

DeviceRow glyph_device_row(const GlyphGrid& grid, float y) {
  float v = 4.0f * base::round_half_away(y) + grid.y_shift;
  float iy = std::floor(v / 4.0f);
  return {base::saturating_cast<int32_t>(iy), phase_byte(v - 4.0f * iy)};
}

DevicePosition glyph_device_position(const GlyphGrid& grid, float x, const DeviceRow& row) {
  if (placed_in_integers(grid, x)) return whole_position(grid, x, row);
  auto [j, raw_phase] = grid.quarter ? quarter_grid_phase(x) : size_grid_phase(x, grid.phases);
  float phase = static_cast<float>(phase_byte(raw_phase));

  DevicePosition out;
  float u = phase + 60.0f * j + grid.x_shift;
  float ix = std::floor(u / 60.0f);
  out.x = base::saturating_cast<int32_t>(ix);
  out.x_phase = phase_byte(u - 60.0f * ix);
  out.y = row.y;
  out.y_phase = row.y_phase;
  return out;
}

GlyphQuad mask_quad(const PlacedMask& mask, int32_t x, int32_t y) {
  uint32_t width = mask.format == MaskFormat::Subpixel ? mask.width / 3 : mask.width;
  GlyphQuad quad;
  quad.kind = GlyphQuadKind::Mask;
  quad.x = static_cast<float>(int64_t{x} + mask.left);
  quad.y = static_cast<float>(int64_t{y} - mask.top);
  quad.width = static_cast<float>(width);
  quad.height = static_cast<float>(mask.height);
  quad.atlas_x = static_cast<float>(mask.x);
  quad.atlas_y = static_cast<float>(uint64_t{mask.page} * kAtlasPageSize + mask.y);
  quad.image = 0;
  quad.format = mask.format;
  return quad;
}

}  // namespace tarn
