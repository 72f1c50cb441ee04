/*
 * Rounds a float reach to the columns whose centres it holds, then trims both ends until each
 * centre passes the clip's own comparison.
 */
#include "tarn/render/cpu_boot/raster/columns.h"

#include <algorithm>
#include <cmath>

#include "base/int_math.h"

namespace tarn {

std::pair<uint32_t, uint32_t> pixel_centres_between(float lo, float hi, uint32_t first,
                                                    uint32_t end) {
  // The negated test also sends a NaN edge to the empty range.
  if (!(lo <= hi)) return {end, end};
  const uint32_t a = std::clamp(base::saturating_cast<uint32_t>(std::ceil(lo - 0.5f)), first, end);
  // From 2.5 to 5.5 the result is [2, 6).
  const uint32_t b =
      std::clamp(base::saturating_cast<uint32_t>(std::floor(hi - 0.5f) + 1.0f), a, end);
  return {a, b};
}

std::pair<uint32_t, uint32_t> clip_open_columns(float lo, float hi, uint32_t first, uint32_t end) {
  auto [a, b] = pixel_centres_between(lo, hi, first, end);
  while (a < b && !(lo <= float(a) + 0.5f && float(a) + 0.5f <= hi))
    ++a;
  while (a < b && !(lo <= float(b - 1) + 0.5f && float(b - 1) + 0.5f <= hi))
    --b;
  return {a, b};
}

}  // namespace tarn
