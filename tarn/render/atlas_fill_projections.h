#pragma once

#include <array>

namespace tarn {

// The projections of the four atlas page heights, 2048 texels wide: the
// contents of the "atlas fill projections" buffer.
inline constexpr std::array<std::array<float, 4>, 4> atlas_fill_projections() {
  return {{{0, 0, 2048, 256}, {0, 0, 2048, 512}, {0, 0, 2048, 1024}, {0, 0, 2048, 2048}}};
}

}  // namespace tarn
