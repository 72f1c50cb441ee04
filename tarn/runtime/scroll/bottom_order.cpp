/*
 * Compares two nodes through a distance table; both indices must lie inside it.
 */
#include "tarn/runtime/scroll/bottom_order.h"

#include <compare>

namespace tarn {

bool order_by_bottom(std::span<const double> bottom_distances, std::uint32_t a, std::uint32_t b) {
  return std::strong_order(bottom_distances[a], bottom_distances[b]) < 0;
}

}  // namespace tarn
