#pragma once

#include <cstdint>
#include <span>

// Trapezoid coverage of one band of one pixel row, added to the
// accumulation mask of the analytic rasteriser.
namespace tarn::icon::analytic_coverage {

struct CoverageMask {
  std::span<uint8_t> bytes;  // width × height + 2: a spare byte on each end
  uint64_t stride = 0;
  int32_t left = 0;
  int32_t top = 0;

  // Null when outside the bytes. A column past either side of the box lands
  // in the neighbouring row, as the fills have always accumulated.
  uint8_t* at(int32_t x, int32_t row) {
    const int64_t index = (static_cast<int64_t>(row) - top) * static_cast<int64_t>(stride) +
                          (static_cast<int64_t>(x) - left) + 1;
    if (index < 0 || static_cast<uint64_t>(index) >= bytes.size()) return nullptr;
    return &bytes[static_cast<size_t>(index)];
  }
};

namespace blit {
void cover_trapezoid_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                         int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                         uint8_t full_alpha, bool crowded);
void cover_sloped_row(CoverageMask& mask, int32_t row, int32_t ul, int32_t ur, int32_t ll,
                      int32_t lr, int32_t left_inv_slope, int32_t right_inv_slope,
                      uint8_t full_alpha, bool crowded);
}  // namespace blit

}  // namespace tarn::icon::analytic_coverage
