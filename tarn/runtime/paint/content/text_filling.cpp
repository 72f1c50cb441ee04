/*
 * Finds the last chunk that starts at or before a byte and turns its age into a colour factor from
 * 0 to 1.
 */
#include "tarn/runtime/paint/content/text_filling.h"

#include <algorithm>

namespace tarn {

float text_filling_factor(const TextFilling& filling, std::uint64_t offset, double now) {
  if (!filling.appear) return 1.0f;
  const auto& pairs = *filling.appear;
  auto after = std::upper_bound(pairs.begin(), pairs.end(), offset,
                                [](std::uint64_t o, const auto& p) { return o < p.first; });
  if (after == pairs.begin()) return 1.0f;
  double appeared = std::prev(after)->second;
  if (filling.duration <= 0.0f) return now >= appeared ? 1.0f : 0.0f;
  // Halfway through the fade `rest` is 0.5 and the factor 1 - 0.125 = 0.875.
  double u = std::clamp((now - appeared) / filling.duration, 0.0, 1.0);
  double rest = 1.0 - u;
  return static_cast<float>(1.0 - rest * rest * rest);
}

}  // namespace tarn
