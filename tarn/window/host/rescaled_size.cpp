#include "tarn/window/host/rescaled_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn {

namespace {

std::uint32_t rescaled_side(std::uint32_t side, float from, double to) {
  const double scaled = std::round(static_cast<double>(side) / from * to);
  return static_cast<std::uint32_t>(
      std::clamp(scaled, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

wsys::PhysicalSize rescaled_size(wsys::PhysicalSize inner, float from, double to) {
  if (!(from > 0.0f) || !(to > 0.0)) return inner;
  return {rescaled_side(inner.width, from, to), rescaled_side(inner.height, from, to)};
}

}  // namespace tarn
