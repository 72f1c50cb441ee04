#pragma once

#include <cstdint>
#include <span>

namespace tarn {

// Whether node `a` comes before node `b` by their distances from the
// bottom, in the IEEE total order: -0.0 before +0.0 and NaN in its place,
// so that sorting never fails.
[[nodiscard]] bool order_by_bottom(std::span<const double> bottom_distances, std::uint32_t a,
                                   std::uint32_t b);

}  // namespace tarn
