/*
 * Works out, per output texel, which two source texels a linear tap reads and how they mix, so
 * that a pass can index texels directly. Both row builders shift the output texel's centre by
 * their offsets and hand each position to backdrop_sample, which does the clamping. Row n of a
 * result belongs to output texel first + n, and there are no rows when first is not below end.
 */
#include "tarn/render/backdrop_taps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fatal.h"

namespace tarn {
namespace {

// A texel index held to 0..last; NaN gives 0.
std::uint32_t held_index(double index, std::uint32_t last) {
  if (!(index > 0)) return 0;
  return static_cast<std::uint32_t>(std::min(index, static_cast<double>(last)));
}

float texel_centre(std::uint32_t i, std::uint32_t count) {
  return (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
}

}  // namespace

BackdropSample backdrop_sample(float position, const SampleAxis& axis) {
  // std::clamp is undefined for reversed bounds; the negated test catches NaN bounds too.
  if (!(axis.lo <= axis.hi))
    base::fatal("backdrop sample range " + std::to_string(axis.lo) + ".." +
                std::to_string(axis.hi));
  // std::clamp keeps a NaN position; it samples texel 0.
  const float p = std::clamp(position, axis.lo, axis.hi);
  // With size 4, position 0.5 gives u = 1.5: texels 1 and 2, fraction 0.5. Position 0 gives base
  // -1, so both indices are held to texel 0 and the fraction has no effect.
  const float u = static_cast<float>(axis.size) * p - 0.5f;
  const float base = std::floor(u);
  // For a size of 0 the subtraction would wrap to the largest index.
  const std::uint32_t last = axis.size == 0 ? 0 : axis.size - 1;
  return {held_index(base, last), held_index(static_cast<double>(base) + 1.0, last), u - base};
}

std::vector<TapRow5> backdrop_taps_five(std::uint32_t first, std::uint32_t end, std::uint32_t count,
                                        const std::array<float, 5>& offsets, float kernel_scale,
                                        const SampleAxis& axis) {
  std::vector<TapRow5> rows;
  for (std::uint32_t i = first; i < end; ++i) {
    const float t = texel_centre(i, count);
    TapRow5& row = rows.emplace_back();
    for (std::size_t k = 0; k < offsets.size(); ++k)
      row.taps[k] = backdrop_sample(t + offsets[k] * kernel_scale, axis);
  }
  return rows;
}

std::vector<TapRow3> backdrop_taps_three(std::uint32_t first, std::uint32_t end,
                                         std::uint32_t count, float spacing,
                                         const SampleAxis& along, const SampleAxis& across) {
  std::vector<TapRow3> rows;
  for (std::uint32_t i = first; i < end; ++i) {
    const float t = texel_centre(i, count);
    rows.push_back({{backdrop_sample(t - spacing, along), backdrop_sample(t, along),
                     backdrop_sample(t + spacing, along)},
                    backdrop_sample(t, across)});
  }
  return rows;
}

}  // namespace tarn
