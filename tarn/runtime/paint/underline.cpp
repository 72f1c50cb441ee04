/*
 * Draws a wavy line as a row of one-pixel-wide boxes, each offset vertically by the wave step of
 * its column. Columns are counted from the mark's rounded left end, so the wave starts at step 0
 * wherever the mark lies.
 */
#include "tarn/runtime/paint/underline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tarn {
namespace {

constexpr std::array<float, 6> kWave{0, 1, 2, 2, 1, 0};

// The wave step of column i for columns `unit` pixels wide.
float wave_step(std::int64_t column, float unit) {
  // Written as a negation so that a NaN width takes the flat path along with zero and negative
  // ones.
  if (!(unit > 0)) return kWave[0];
  // With unit 2, column 7 falls in period 3, whose step is 2, so the box lies 4 pixels from y0.
  const double period = std::floor(static_cast<double>(column) / unit);
  if (!std::isfinite(period)) return kWave[0];
  return kWave[static_cast<std::size_t>(std::fmod(period, 6.0))];
}

}  // namespace

void wavy_underline_instances(DisplayList& list, const WavyUnderline& mark, Point origin,
                              float scale) {
  const float unit = mark.thickness * scale;
  const float height = std::max(std::round(unit), 1.0f);
  const float x0 = std::round(mark.left * scale + origin.x);
  const float x1 = std::round(mark.right * scale + origin.x);
  const float y0 = (mark.baseline + mark.thickness) * scale + origin.y;
  const UVec4 fade = pack_clip_fade(mark.fade, mark.clip);
  // A mark whose right end is not past its left gives no columns.
  const auto columns = static_cast<std::int64_t>(std::max(x1 - x0, 0.0f));
  for (std::int64_t i = 0; i < columns; ++i) {
    Instance column;
    column.rect = {x0 + static_cast<float>(i), std::round(unit * wave_step(i, unit) + y0), 1.0f,
                   height};
    column.fill = mark.fill;
    column.params = {0, static_cast<float>(InstanceKind::Box), 0, 1.0f};
    column.clip = mark.clip;
    column.fade = fade;
    list.instances.push_back(column);
  }
}

}  // namespace tarn
